#include "quicktime/free_file.h"

#include "quicktime/file.h"

namespace quicktime {

result<file> create_free_file(const std::string& wanted, const std::string& avoid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = attempt == 0 ? wanted : wanted + "-" + std::to_string(attempt);
        auto created = file::create(candidate, true);
        if (!created) {
            if (file_exists(candidate)) continue;
            return created.failure();
        }
        // On a file system that ignores case, a new name may still be the avoided file's.
        if (same_file(candidate, avoid)) {
            created->close();
            remove_file(candidate);
            continue;
        }
        return std::move(*created);
    }
    return error{error::kind::io, "no free file name beside it", 0, wanted};
}

}  // namespace quicktime
