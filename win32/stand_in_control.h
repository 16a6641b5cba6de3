#pragma once
// The user's side of the Windows stand-in on systems without Windows: a host or a test uses
// these to create the windows FindWindowA finds, read back what SetWindowTextA wrote, play
// the user at the save dialog, and hear the beep. Not available on Windows itself.
#include <cstdint>
#include <functional>
#include <string>

#include "win32/windows_api.h"

namespace win32_stand_in {

// Top-level windows, found by their exact title. They have no window class, so FindWindowA
// with a class name finds none of them.
HWND create_window(const char* title);
void destroy_window(HWND window);
// The window's current title; empty for a window that does not exist.
std::string window_text(HWND window);

// What GetSaveFileNameA shows, taken from the OPENFILENAMEA it was given.
struct save_dialog_request {
    std::string filter_description;  // first filter
    std::string filter_pattern;
    std::string default_extension;   // without the dot; empty for none
    bool overwrite_prompt = false;
    // The rest of the structure as the caller filled it.
    std::uint32_t struct_size = 0;
    std::uint32_t flags = 0;
    std::uint32_t file_buffer_size = 0;        // nMaxFile
    std::uint32_t file_title_buffer_size = 0;  // nMaxFileTitle; 0 without a title buffer
    int filter_count = 0;                      // description and pattern pairs
    std::string initial_file;                  // lpstrFile as given
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    // Where the dialog opens, and where a name typed without a folder goes: the folder of the
    // file last chosen in this process, or the current folder at first. Ends with '/'.
    std::string starting_folder;
    // The file the user has just declined to replace: the dialog is shown again, as the
    // system's is, until the user chooses another file or cancels. Empty at first.
    std::string declined_replacing;
};

// What the user does at the dialog.
struct save_dialog_answer {
    enum class outcome { chosen, cancelled };
    outcome result = outcome::cancelled;
    std::string path;               // as typed: the default extension is added when it has none,
                                    // and the starting folder when it has no folder
    bool replace_existing = false;  // the answer to the overwrite prompt; no: back at the dialog
};

using save_dialog_handler = std::function<save_dialog_answer(const save_dialog_request&)>;
// Without a handler every save dialog is cancelled.
void set_save_dialog_handler(save_dialog_handler handler);

// MessageBeep calls this with its sound type; without a handler it rings the terminal bell.
void set_beep_handler(std::function<void(unsigned type)> handler);

// Makes GetTempPathA fail (answer 0) until called again with false.
void set_temp_path_failure(bool fail);

}  // namespace win32_stand_in
