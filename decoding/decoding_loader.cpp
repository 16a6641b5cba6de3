/*
 * Fetches the decoding library's function table through the private-library loader and hands it
 * out once its version matches.
 */
#include "decoding/decoding_loader.h"

#include "loading/private_library.h"

namespace decoding {

const library* load_library(std::string& failure) {
    static const loading::private_library decoding_library = {library_file, library_entry, GYROLUME_DECODING_PACKAGES};
    const auto* served = static_cast<const library*>(loading::load_private_library(decoding_library, failure));
    // Checked before any function pointer is used; a null result passes through.
    if (served && served->version != library_version) {
        failure = loading::private_library_folder() + "/" + library_file + " is of another build of gyrolume";
        return nullptr;
    }
    return served;
}

}  // namespace decoding
