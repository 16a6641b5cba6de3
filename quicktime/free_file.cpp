#include "quicktime/free_file.h"

#include <random>

#include "quicktime/file.h"
#include "win32/file_identity.h"

namespace quicktime {

std::string unpredictable_suffix() {
    static std::random_device entropy;
    std::uint64_t value = (std::uint64_t(entropy()) << 32) ^ entropy();
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix;
    for (int shift = 60; shift >= 0; shift -= 4) suffix += digits[(value >> shift) & 15];
    return suffix;
}

result<file> create_free_file(const std::string& wanted, const std::string& avoid) {
    // A clash of random names means someone planted files there: a few tries, then give up.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate = attempt == 0 ? wanted : wanted + "-" + unpredictable_suffix();
        auto created = file::create(candidate, true);
        if (!created) {
            if (file_exists(candidate)) continue;
            return created.failure();
        }
        // On a file system that ignores case, a new name may still be the avoided file's.
        if (same_file(candidate.c_str(), avoid.c_str())) {
            created->close();
            remove_file(candidate);
            continue;
        }
        return std::move(*created);
    }
    return error{error::kind::io, "cannot create: no free file name beside it", 0, wanted};
}

}  // namespace quicktime
