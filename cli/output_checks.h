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
