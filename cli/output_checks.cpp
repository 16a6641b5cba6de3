/*
 * Tests output paths and answers each refusal as a text that is empty when nothing stands in the
 * way. Two paths are compared through identity(), which uses device and inode where something
 * exists and the resolved folder plus name where nothing does yet. The functions share no state;
 * most only query the file system, but output_write_refusal writes a probe file and ask_to_replace
 * may prompt.
 */
#include "cli/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <vector>

#include "base/paths.h"
#include "host/dialog_answers.h"
#include "quicktime/file.h"
#include "quicktime/partial_file.h"

namespace gyrolume_cli {

namespace {

// One text per file: the device and inode of an existing file, otherwise the resolved folder
// and the name.
std::string identity(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    // A folder that cannot be resolved is used as spelled, so two spellings of it then count as
    // different.
    std::string folder = base::folder_part(path);
    auto real = quicktime::real_path(folder.empty() ? "." : folder);
    return "path " + (real ? *real : folder) + "/" + path.substr(folder.size());
}

}  // namespace

std::string with_extension(const std::string& path) {
    // The search for a dot starts after the folder: "shots.v2/cup" becomes "shots.v2/cup.mov",
    // while "cup.v2" stays as it is.
    std::size_t name = base::folder_part(path).size();
    return path.find('.', name) == std::string::npos ? path + ".mov" : path;
}

bool names_folder(const std::string& path) {
    struct stat status;
    return !path.empty() && (path.back() == '/' || (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)));
}

bool output_exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool on_terminal() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

replacing ask_to_replace(const std::string& path, bool force) {
    struct stat status;
    // lstat also sees a link whose target is gone, which output_exists misses. With nothing there,
    // agreed is just force, so a file that appears later is not covered by consent.
    if (force || ::lstat(path.c_str(), &status) != 0) return {"", force};
    if (on_terminal() && host::ask_yes_no(stdin, stderr, path + " exists. Replace it?")) return {"", true};
    return {path + ": exists; give --force to replace it", false};
}

std::string output_write_refusal(const std::string& path, std::uint64_t bytes) {
    auto probe = quicktime::partial_file::create(path);
    if (!probe) return base::describe(probe.failure());
    const std::vector<std::uint8_t> block(1 << 16, 0);
    // Zeros go out in 64 KiB blocks, the last cut to what remains: 100000 bytes are written as
    // 65536 and 34464. With bytes at 0 only the creation is tested.
    for (std::uint64_t written = 0; written < bytes; written += block.size()) {
        const std::size_t size = std::size_t(std::min<std::uint64_t>(block.size(), bytes - written));
        if (base::status failed = probe->out().write(block.data(), size)) {
            // The error is copied so that its message names the output asked for.
            base::error failure = *failed;
            failure.path = path;
            return base::describe(failure);
        }
    }
    return "";  // the probe is removed as it goes
}

std::string output_folder_refusal(const std::string& path) {
    const std::string folder = base::folder_of(path);
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        return errno == ENOENT ? path + ": the folder " + folder + " does not exist"
                               : path + ": the folder " + folder + " cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return path + ": " + folder + " is not a folder";
    return "";
}

std::string output_name_refusal(const std::string& path) {
    const std::size_t name = path.size() - base::folder_part(path).size();
    if (name <= output_name_bytes) return "";
    return path + ": a file name of " + std::to_string(name) + " bytes; an output's name has at most " +
           std::to_string(output_name_bytes) + " (the files made beside it while it is written add to it)";
}

std::string output_refusal(const std::string& path) {
    if (std::string refusal = output_name_refusal(path); !refusal.empty()) return refusal;
    const std::string what = quicktime::not_regular_file(path);
    if (what.empty()) return "";
    return path + ": " + what + "; an output must be a regular file, written anew and renamed into place";
}

std::string clashing_files(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string key = identity(outputs[i].path);
        // Only earlier outputs are compared, so each pair is checked once and the later option is
        // named first.
        for (std::size_t j = 0; j < i; ++j)
            if (identity(outputs[j].path) == key)
                return outputs[i].option + " " + outputs[i].path + " is the same file as " + outputs[j].option + " " +
                       outputs[j].path;
        // An empty input path is skipped, since identity() would resolve it to the current folder.
        for (const named_file& input : inputs)
            if (!input.path.empty() && identity(input.path) == key)
                return outputs[i].option + " " + outputs[i].path + " is the same file as the input " + input.path;
    }
    return "";
}

}  // namespace gyrolume_cli
