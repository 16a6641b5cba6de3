#pragma once
// New files of the library's own beside a file the user named.
#include <string>

#include "quicktime/error.h"
#include "quicktime/file.h"

namespace quicktime {

// Creates a new, empty file: wanted itself when no file has that name, otherwise wanted with
// "-1", "-2", ... appended. A name that turns out to be avoid's file under another spelling
// (a file system that ignores case) is passed over. Returns the file, open for writing, whose
// path() is the name used.
result<file> create_free_file(const std::string& wanted, const std::string& avoid);

}  // namespace quicktime
