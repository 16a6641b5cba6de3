/*
 * Creates the temporary file, then either renames it over the destination in commit or removes it
 * in the destructor; done_ marks which object still owes that cleanup.
 */
#include "quicktime/partial_file.h"

#include "quicktime/free_file.h"

#include <utility>

namespace quicktime {

// The path is read from out_, declared first and so already set, because out has been moved from.
partial_file::partial_file(file out, std::string destination)
    : out_(std::move(out)), path_(out_.path()), destination_(std::move(destination)) {}

partial_file::partial_file(partial_file&& other) noexcept
    : out_(std::move(other.out_)), path_(std::move(other.path_)), destination_(std::move(other.destination_)),
      done_(other.done_) {
    // Keeps the moved-from object's destructor from removing the file the new object now owns.
    other.done_ = true;
}

result<partial_file> partial_file::create(const std::string& destination) {
    auto created = create_free_file(destination + ".partial-" + unpredictable_suffix(), destination);
    if (!created) {
        error failure = created.failure();
        // Callers see the name they asked for, not the temporary one.
        failure.path = destination;
        return failure;
    }
    return partial_file(std::move(*created), destination);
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
