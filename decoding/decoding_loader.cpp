/*
 * Describes the decoding library by file, entry symbol and packages, and has the shared loader
 * fetch it at library_version.
 */
#include "decoding/decoding_loader.h"

#include "loading/private_library.h"

namespace decoding {

const library* load_library(std::string& failure) {
    static const loading::private_library decoding_library = {library_file, library_entry, GYROLUME_DECODING_PACKAGES};
    return loading::load_private_library_of<library>(decoding_library, library_version, failure);
}

}  // namespace decoding
