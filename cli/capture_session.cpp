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

capture_session::capture_session(const std::string& output, const std::string& folder) : folder_(folder) {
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
    if (had_tmpdir_)
        setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace gyrolume_cli
