#pragma once
// New files of the library's own beside a file the user named.
#include <string>

#include "quicktime/base_names.h"
#include "quicktime/file.h"

namespace quicktime {

// Sixteen random hexadecimal digits: the end of a file name no one can guess.
std::string unpredictable_suffix();

// Creates a new, empty file, exclusively and never through a link: wanted itself when no file
// has that name, otherwise wanted with "-" and an unpredictable suffix appended, so that no
// one can take every name it would try. A name that turns out to be avoid's file under
// another spelling (a file system that ignores case) is passed over. Returns the file, open
// for writing, whose path() is the name used.
result<file> create_free_file(const std::string& wanted, const std::string& avoid);

}  // namespace quicktime
