/*
 * Builds the two data errors that carry an offset but no path yet, and turns an error into one
 * line of text for a person.
 */
#include "base/error.h"

namespace base {

error invalid_data(std::uint64_t offset, std::string reason) {
    return error{error::kind::invalid_data, std::move(reason), offset, {}};
}

error unsupported(std::uint64_t offset, std::string reason) {
    return error{error::kind::unsupported, std::move(reason), offset, {}};
}

// With no path the text starts with "movie": an invalid_data error at offset 12 reads "movie: 12:
// " and then the reason.
std::string describe(const error& failure) {
    std::string text = failure.path.empty() ? std::string("movie") : failure.path;
    if (failure.what == error::kind::invalid_data || failure.what == error::kind::no_movie ||
        failure.what == error::kind::unsupported || failure.what == error::kind::end_of_file)
        text += ": " + std::to_string(failure.offset);
    return text + ": " + failure.reason;
}

}  // namespace base
