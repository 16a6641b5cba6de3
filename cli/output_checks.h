#pragma once
// What every subcommand checks of the files it will write, before it writes anything.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gyrolume_cli {

// The save dialog adds the default extension to a name without one; so does this.
std::string with_extension(const std::string& path);

// Whether an output option (-o, --sheet) names a folder: it ends in a slash or is one.
bool names_folder(const std::string& path);

// Whether anything is at path, a link followed to what it names.
bool output_exists(const std::string& path);

// Why no file of `bytes` bytes can be made at path, in the system's words (a full disk, a file
// size limit), found by writing one under a name of its own beside path and removing it again;
// empty when one can.
std::string output_write_refusal(const std::string& path, std::uint64_t bytes = 0);

// Why no output can go to path because of its folder ("the folder F does not exist"), or empty.
std::string output_folder_refusal(const std::string& path);

// The longest file name an output may have: file systems take 255 bytes, and the files made
// beside an output while it is written (".NAME.movie-…", "NAME.pictures.mov-…", "….partial-…")
// add up to 55 to its name.
constexpr std::size_t output_name_bytes = 200;

// Why path's file name is too long for an output (longer than output_name_bytes), or empty.
std::string output_name_refusal(const std::string& path);

// Whether the user is at a terminal to be asked: stdin and stderr are both one.
bool on_terminal();

// The rule for an output that is there already, the same in every command: it is replaced with
// --force, or when the user agrees at a terminal; otherwise refused. Anything at its name counts,
// a link too.
struct replacing {
    std::string refusal;  // "PATH: exists; give --force to replace it", or empty
    // The output may replace what is at its name when it is put in place; without it, a file that
    // appeared there meanwhile (another run's) is left and the run's output kept beside it.
    bool agreed = false;
};
replacing ask_to_replace(const std::string& path, bool force);

// Why path cannot be an output, or empty when it can: its name is too long, or an output goes to a new file that is renamed into place, so an existing
// FIFO, device, socket or folder there is refused rather than replaced (or, for a FIFO, waited on).
std::string output_refusal(const std::string& path);

// The first output that is another output or one of the inputs of the same run, compared as
// files (links and other spellings of one path count as the same); empty when there is none.
struct named_file {
    std::string option;  // how the command line named it: "-o", "--sheet", "MOVIE"
    std::string path;
};
std::string clashing_files(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs);

}  // namespace gyrolume_cli
