/*
 * Makes data references to files and resolves a media's reference to the real path of an existing
 * file. Resolving goes from the reference to a named path, then to a path made absolute from the
 * movie's folder, then to the real path, and last to the check against the allowed scope. Failures
 * carry the movie's own path, so a message points to the movie that holds the reference.
 */
#include "quicktime/data_reference.h"

#include "quicktime/file.h"

namespace quicktime {

namespace {

constexpr char file_scheme[] = "file://";

}  // namespace

data_reference file_data_reference(const std::string& path) {
    data_reference reference;
    reference.type = codes::url;
    reference.flags = 0;
    std::string url = file_scheme + path;
    reference.data.assign(url.begin(), url.end());
    // The URL is stored with a closing zero byte, at which data_reference_path cuts it.
    reference.data.push_back(0);
    return reference;
}

result<std::string> data_reference_path(const media& m, std::uint16_t index, reference_scope scope) {
    // The index counts from 1; letting 0 through would make index - 1 reach outside the vector.
    if (index < 1 || index > m.references.size())
        return error{error::kind::invalid_data, "data reference " + std::to_string(index) + " does not exist", 0,
                     m.home_path};
    const data_reference& reference = m.references[index - 1];
    std::string named;
    // Bit 0 of the flags says the samples are in the movie's own file, whatever the reference's
    // data holds.
    if (reference.flags & 1) {
        named = m.home_path;
    } else if (reference.type == codes::url) {
        std::string url(reference.data.begin(), reference.data.end());
        url = url.substr(0, url.find('\0'));
        if (url.compare(0, sizeof file_scheme - 1, file_scheme) == 0) named = url.substr(sizeof file_scheme - 1);
    }
    const std::string which = "data reference " + std::to_string(index);
    if (named.empty())
        return error{error::kind::unsupported,
                     which + " ('" + code_text(reference.type) + "') names no file this library can find", 0,
                     m.home_path};
    // A relative URL means the same wherever the movie is opened from.
    const bool absolute = is_path_separator(named[0]) || (named.size() > 2 && named[1] == ':');
    if (!(reference.flags & 1) && !absolute) named = folder_part(m.home_path) + named;
    // Resolved before the scope check, because a link or ".." could lead out of the folder while
    // the written path still seems to be inside it.
    auto real = real_path(named);
    if (!real) {
        error failure = real.failure();
        failure.reason = which + " names " + named + ", which " +
                         (failure.what == error::kind::not_found ? "does not exist" : "cannot be resolved: " + failure.reason);
        failure.path = m.home_path;
        return failure;
    }
    if (scope == reference_scope::anywhere || reference.flags & 1) return *real;
    // The movie's path is resolved too, since a folder reached through a link would not match the
    // resolved path it is compared with.
    auto home = real_path(m.home_path);
    if (!home) return home.failure();
    // The folder with its separator: a neighbour whose name merely begins alike is outside.
    const std::string folder = folder_part(*home);
    // With the movie in /films/, /films/sub/a.mov passes and /films2/a.mov does not.
    if (real->compare(0, folder.size(), folder) == 0) return *real;
    return error{error::kind::refused,
                 which + " names " + named + (named == *real ? "" : " (" + *real + ")") +
                     ", outside the movie's folder; such a reference is read only when outside references are allowed",
                 0, m.home_path};
}

}  // namespace quicktime
