#include "cli/complaint.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "cli/held_paths.h"

namespace gyrolume_cli {

void complain(const char* command, const char* format, ...) {
    std::string line = std::string("gyrolume ") + command + ": ";
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        const std::size_t prefix = line.size();
        line.resize(prefix + std::size_t(length) + 1);
        std::vsnprintf(&line[prefix], std::size_t(length) + 1, format, arguments);
        line.resize(prefix + std::size_t(length));
    }
    va_end(arguments);
    // A file reached through a folder held open is named as the user gave it.
    line = as_given(line, true);
    // One write, so that lines from several processes on one terminal do not interleave.
    std::fputs(line.c_str(), stderr);
}

}  // namespace gyrolume_cli
