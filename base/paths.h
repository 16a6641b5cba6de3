#pragma once
// Native paths taken apart as text, without asking the file system.
#include <string>

namespace base {

// The separator of folders in a native path.
bool is_path_separator(char letter);
// The folder part of a native path, its separator included; empty for a bare name.
std::string folder_part(const std::string& path);
// The folder a native path's file is in, as a path of its own: "." for a bare name, the root
// for a file in it, otherwise the folder part without its last separator.
std::string folder_of(const std::string& path);

}  // namespace base
