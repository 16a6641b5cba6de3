#include "quicktime/partial_file.h"

#include <random>
#include <utility>

namespace quicktime {

std::string unpredictable_name(const std::string& destination) {
    static std::random_device entropy;
    std::uint64_t value = (std::uint64_t(entropy()) << 32) ^ entropy();
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = destination + ".partial-";
    for (int shift = 60; shift >= 0; shift -= 4) name += digits[(value >> shift) & 15];
    return name;
}

partial_file::partial_file(file out, std::string destination)
    : out_(std::move(out)), path_(out_.path()), destination_(std::move(destination)) {}

partial_file::partial_file(partial_file&& other) noexcept
    : out_(std::move(other.out_)), path_(std::move(other.path_)), destination_(std::move(other.destination_)),
      done_(other.done_) {
    other.done_ = true;
}

result<partial_file> partial_file::create(const std::string& destination) {
    // A clash of random names means someone planted files there: a few tries, then give up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = unpredictable_name(destination);
        auto created = file::create(name, true);
        if (created) return partial_file(std::move(*created), destination);
        if (!file_exists(name)) {
            error failure = created.failure();
            failure.path = destination;
            return failure;
        }
    }
    return error{error::kind::io, "cannot create: no free name for a partial file beside it", 0, destination};
}

status partial_file::commit() {
    done_ = true;
    status failed = out_.close();
    if (!failed) failed = replace_file(path_, destination_);
    if (failed) remove_file(path_);
    return failed;
}

partial_file::~partial_file() {
    if (done_) return;
    out_.close();
    remove_file(path_);
}

}  // namespace quicktime
