#include "cli/output_checks.h"

#include <sys/stat.h>

#include "quicktime/file.h"

namespace gyrolume_cli {

namespace {

// One text per file: the device and inode of an existing file, otherwise the resolved folder
// and the name.
std::string identity(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    std::string folder = quicktime::folder_part(path);
    auto real = quicktime::real_path(folder.empty() ? "." : folder);
    return "path " + (real ? *real : folder) + "/" + path.substr(folder.size());
}

}  // namespace

std::string output_refusal(const std::string& path) {
    const std::string what = quicktime::not_regular_file(path);
    if (what.empty()) return "";
    return path + ": " + what + "; an output must be a regular file, written anew and renamed into place";
}

std::string clashing_files(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string key = identity(outputs[i].path);
        for (std::size_t j = 0; j < i; ++j)
            if (identity(outputs[j].path) == key)
                return outputs[i].option + " " + outputs[i].path + " is the same file as " + outputs[j].option + " " +
                       outputs[j].path;
        for (const named_file& input : inputs)
            if (!input.path.empty() && identity(input.path) == key)
                return outputs[i].option + " " + outputs[i].path + " is the same file as the input " + input.path;
    }
    return "";
}

}  // namespace gyrolume_cli
