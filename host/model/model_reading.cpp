/*
 * Reaches the model loader through a table of functions served by a library loaded at run time,
 * and turns the failure text it returns into a model_error for the caller.
 */
#include "host/model/model_reading.h"

#include "host/model/model_reading_library.h"
#include "loading/private_library.h"

namespace host {

namespace {

const model_reading_library& library(const std::string& path) {
    static const loading::private_library model_reading = {model_reading_file, model_reading_entry,
                                                           GYROLUME_MODEL_READING_PACKAGES};
    std::string failure;
    const auto* served = static_cast<const model_reading_library*>(loading::load_private_library(model_reading, failure));
    // Compared before either function pointer is called: a library built from another header may
    // expect other arguments.
    if (served && served->version != model_reading_version)
        failure = loading::private_library_folder() + "/" + model_reading_file + " is of another build of gyrolume";
    else if (served)
        return *served;
    throw model_error(path + ": reading a model file needs the model-reading library: " + failure);
}

}  // namespace

std::shared_ptr<triangle_mesh> read_model_in_this_process(const std::string& path, const model_load_options& options) {
    std::shared_ptr<triangle_mesh> mesh;
    const std::string failure = library(path).load(path, options, mesh);
    if (!failure.empty()) throw model_error(failure);
    return mesh;
}

// No model is being read here, so the program's name stands where a failure message would begin
// with the path.
std::vector<std::string> readable_model_extensions() { return library("gyrolume").extensions(); }

}  // namespace host
