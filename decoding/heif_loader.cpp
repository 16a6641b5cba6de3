#include "decoding/heif_loader.h"

#include "loading/private_library.h"

namespace decoding {

const heif_library* load_heif_library(std::string& failure) {
    static const loading::private_library library = {heif_library_file, heif_library_entry, GYROLUME_HEIF_PACKAGES};
    const auto* served = static_cast<const heif_library*>(loading::load_private_library(library, failure));
    if (served && served->version != heif_library_version) {
        failure = loading::private_library_folder() + "/" + heif_library_file + " is of another build of gyrolume";
        return nullptr;
    }
    return served;
}

}  // namespace decoding
