#include "cli/capture_session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

std::string make_run_folder() {
    const char* base = std::getenv("TMPDIR");
    const std::string folder = base && *base ? base : "/tmp";
    std::string pattern = folder + "/gyrolume-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(std::string(base && *base ? "TMPDIR=" : "") + folder +
                                 ": cannot make a temporary folder in it for the module's temporary movie: " +
                                 std::strerror(errno));
    return pattern;
}

}  // namespace

capture_session::capture_session(const std::string& output)
    : folder_(make_run_folder()) {
    set_first_interrupt(first_interrupt::cancels);
    // In full: the dialog takes a relative name as one in the folder it last saved into, as
    // Windows does, and a batch saves into it more than once.
    const std::string path = std::filesystem::absolute(output).string();
    if (const char* old = std::getenv("TMPDIR")) {
        saved_tmpdir_ = old;
        had_tmpdir_ = true;
    }
    setenv("TMPDIR", folder_.c_str(), 1);
    win32_stand_in::set_save_dialog_handler([path](const win32_stand_in::save_dialog_request&) {
        win32_stand_in::save_dialog_answer answer;
        answer.result = win32_stand_in::save_dialog_answer::outcome::chosen;
        answer.path = path;
        answer.replace_existing = true;  // settled before the capture began
        return answer;
    });
    win32_stand_in::set_beep_handler([](unsigned) {});
}

capture_session::~capture_session() {
    set_first_interrupt(first_interrupt::stops);
    win32_stand_in::set_beep_handler(nullptr);
    win32_stand_in::set_save_dialog_handler(nullptr);
    remove_folder_if_empty();
    if (had_tmpdir_)
        setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

void capture_session::remove_folder_if_empty() const {
    if (DIR* folder = opendir(folder_.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string file = folder_ + "/" + entry->d_name;
            struct stat status;
            if (entry->d_name[0] != '.' && stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                status.st_size == 0)
                unlink(file.c_str());
        }
        closedir(folder);
    }
    rmdir(folder_.c_str());
}

}  // namespace gyrolume_cli
