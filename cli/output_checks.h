#pragma once
// What every subcommand checks of the files it will write, before it writes anything.
#include <string>
#include <vector>

namespace gyrolume_cli {

// Why path cannot be an output, or empty when it can: an output goes to a new file that is
// renamed into place, so an existing FIFO, device, socket or folder there is refused rather
// than replaced (or, for a FIFO, waited on).
std::string output_refusal(const std::string& path);

// The first output that is another output or one of the inputs of the same run, compared as
// files (links and other spellings of one path count as the same); empty when there is none.
struct named_file {
    std::string option;  // how the command line named it: "-o", "--sheet", "MOVIE"
    std::string path;
};
std::string clashing_files(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs);

}  // namespace gyrolume_cli
