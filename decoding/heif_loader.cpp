/*
 * Gets the HEIF function table through the generic private-library loader, passing the version
 * this build was compiled against.
 */
#include "decoding/heif_loader.h"

#include "loading/private_library.h"

namespace decoding {

const heif_library* load_heif_library(std::string& failure) {
    // Static, so every call passes the same object.
    static const loading::private_library library = {heif_library_file, heif_library_entry, GYROLUME_HEIF_PACKAGES};
    return loading::load_private_library_of<heif_library>(library, heif_library_version, failure);
}

}  // namespace decoding
