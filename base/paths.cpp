/*
 * Splits a path by scanning back from its end to the last separator.
 */
#include "base/paths.h"

namespace base {

#ifdef _WIN32
bool is_path_separator(char letter) { return letter == '\\' || letter == '/'; }
#else
bool is_path_separator(char letter) { return letter == '/'; }
#endif

std::string folder_part(const std::string& path) {
    std::size_t name = path.size();
    while (name > 0 && !is_path_separator(path[name - 1])) --name;
    return path.substr(0, name);
}

std::string folder_of(const std::string& path) {
    std::string folder = folder_part(path);
    if (folder.empty()) return ".";
    // A single character is the root and stays as it is; "models//" loses one separator and
    // becomes "models/".
    if (folder.size() > 1) folder.pop_back();
    return folder;
}

}  // namespace base
