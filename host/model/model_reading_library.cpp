// libgyrolume_model_reading.so: the model loader behind the library's one entry. Nothing is
// thrown across it; every fault comes back as text.
#include "host/model/model_reading_library.h"

namespace host {
namespace {

std::string load(const std::string& path, const model_load_options& options, std::shared_ptr<triangle_mesh>& out) {
    try {
        out = load_model(path, options);
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

std::vector<std::string> extensions() {
    try {
        return model_extensions();
    } catch (const std::exception&) {
        return {};
    }
}

const model_reading_library the_library = {model_reading_version, load, extensions};

}  // namespace
}  // namespace host

// Typed as the loader calls it, which cannot know the type it serves.
extern "C" __attribute__((visibility("default"))) const void* gyrolume_model_reading() {
    return &host::the_library;
}
