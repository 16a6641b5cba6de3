// Writes gyrolume's manual page and its bash completion from the command line's definitions:
//   gyrolume_reference MANUAL_PAGE BASH_COMPLETION MODULE_FOLDER
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

#include "cli/bash_completion.h"
#include "cli/command_line.h"
#include "cli/command_reference.h"
#include "cli/manual_page.h"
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: gyrolume_reference MANUAL_PAGE BASH_COMPLETION MODULE_FOLDER\n");
        return 2;
    }
    CLI::App app;
    // The definitions are only described here, never parsed against argv.
    gyrolume_cli::define_command_line(app);
    const auto commands = gyrolume_cli::describe_command_line(app);
    bool written = write(argv[1], gyrolume_cli::manual_page(commands, GYROLUME_VERSION, argv[3]));
    // write stands left of && so that the completion is still attempted when the manual page
    // failed.
    written = write(argv[2], gyrolume_cli::bash_completion(commands)) && written;
    return written ? 0 : 1;
}
