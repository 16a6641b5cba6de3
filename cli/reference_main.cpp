// Writes gyrolume's manual page, its bash completion and the reference guides of docs/ from the
// command line's definitions and the budgets:
//   gyrolume_reference MANUAL_PAGE BASH_COMPLETION COMMAND_LINE_GUIDE LIMITS_GUIDE MODULE_FOLDER
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "cli/bash_completion.h"
#include "cli/command_line.h"
#include "cli/command_reference.h"
#include "cli/manual_page.h"
#include "cli/reference_guides.h"
#include "boundary/version.h"

namespace {

bool write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so the test that follows also sees a disk that filled up; a file
    // that could not be opened fails the same test.
    out.close();
    if (out) return true;
    std::fprintf(stderr, "gyrolume_reference: %s: cannot write\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: gyrolume_reference MANUAL_PAGE BASH_COMPLETION COMMAND_LINE_GUIDE LIMITS_GUIDE MODULE_FOLDER\n");
        return 2;
    }
    CLI::App app;
    gyrolume_cli::define_command_line(app);
    const auto commands = gyrolume_cli::describe_command_line(app);
    bool written = write(argv[1], gyrolume_cli::manual_page(commands, GYROLUME_VERSION, argv[5]));
    written = write(argv[2], gyrolume_cli::bash_completion(commands)) && written;
    written = write(argv[3], gyrolume_cli::command_line_guide(commands)) && written;
    written = write(argv[4], gyrolume_cli::limits_guide()) && written;
    return written ? 0 : 1;
}
