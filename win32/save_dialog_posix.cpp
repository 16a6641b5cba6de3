// GetSaveFileNameA: the answer comes from the handler a host or test set, and is written back
// into the OPENFILENAMEA the way the common dialog writes it, failures included.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "win32/stand_in_control.h"

namespace {

std::mutex dialog_lock;
win32_stand_in::save_dialog_handler& dialog_handler() {
    static win32_stand_in::save_dialog_handler handler;
    return handler;
}

thread_local DWORD last_dialog_error = 0;

BOOL fail(DWORD error) {
    last_dialog_error = error;
    return FALSE;
}

win32_stand_in::save_dialog_request request_from(const OPENFILENAMEA& dialog) {
    win32_stand_in::save_dialog_request request;
    // The filter list is pairs of NUL-terminated texts, ended by an empty text.
    for (const char* text = dialog.lpstrFilter; text && *text;) {
        const char* pattern = text + std::strlen(text) + 1;
        if (request.filter_count == 0) {
            request.filter_description = text;
            request.filter_pattern = pattern;
        }
        ++request.filter_count;
        if (!*pattern) break;
        text = pattern + std::strlen(pattern) + 1;
    }
    request.default_extension = dialog.lpstrDefExt ? dialog.lpstrDefExt : "";
    request.overwrite_prompt = (dialog.Flags & OFN_OVERWRITEPROMPT) != 0;
    request.struct_size = dialog.lStructSize;
    request.flags = dialog.Flags;
    request.file_buffer_size = dialog.nMaxFile;
    request.file_title_buffer_size = dialog.lpstrFileTitle ? dialog.nMaxFileTitle : 0;
    request.initial_file.assign(dialog.lpstrFile, strnlen(dialog.lpstrFile, dialog.nMaxFile));
    request.owner = dialog.hwndOwner;
    request.instance = dialog.hInstance;
    return request;
}

// The folder the dialog opens in, where a name typed without one goes: the folder of the last
// file chosen, as the system remembers it for each program, or else the current folder.
std::string& last_folder() {
    static std::string folder;
    return folder;
}

std::string starting_folder() {
    {
        std::lock_guard<std::mutex> guard(dialog_lock);
        if (!last_folder().empty()) return last_folder();
    }
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return "/";
    return std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/");
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

}  // namespace

namespace win32_stand_in {

void set_save_dialog_handler(save_dialog_handler handler) {
    std::lock_guard<std::mutex> guard(dialog_lock);
    dialog_handler() = std::move(handler);
}

}  // namespace win32_stand_in

DWORD WINAPI CommDlgExtendedError() { return last_dialog_error; }

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA dialog) {
    last_dialog_error = 0;
    if (!dialog) return fail(CDERR_INITIALIZATION);
    if (dialog->lStructSize != OPENFILENAME_SIZE_VERSION_400A && dialog->lStructSize != sizeof(OPENFILENAMEA))
        return fail(CDERR_STRUCTSIZE);
    if (!dialog->lpstrFile || dialog->nMaxFile == 0) return fail(CDERR_INITIALIZATION);

    win32_stand_in::save_dialog_handler handler;
    {
        std::lock_guard<std::mutex> guard(dialog_lock);
        handler = dialog_handler();
    }
    if (!handler) return FALSE;
    win32_stand_in::save_dialog_request request = request_from(*dialog);
    request.starting_folder = starting_folder();
    std::string path, name;
    std::size_t name_offset = 0;
    for (;;) {
        const win32_stand_in::save_dialog_answer answer = handler(request);
        if (answer.result != win32_stand_in::save_dialog_answer::outcome::chosen) return FALSE;
        path = !answer.path.empty() && answer.path[0] == '/' ? answer.path : request.starting_folder + answer.path;
        name_offset = path.rfind('/') + 1;
        if (name_offset == path.size()) return fail(FNERR_INVALIDFILENAME);
        if (path.find('.', name_offset) == std::string::npos && dialog->lpstrDefExt && *dialog->lpstrDefExt)
            path += std::string(".") + dialog->lpstrDefExt;
        name = path.substr(name_offset);
        // A user who declines to replace the file is back at the dialog.
        if (!(dialog->Flags & OFN_OVERWRITEPROMPT) || !exists(path) || answer.replace_existing) break;
        request.declined_replacing = path;
    }

    if (path.size() + 1 > dialog->nMaxFile) {
        // Windows puts the size needed into the first two bytes of the file buffer.
        const std::size_t needed = path.size() + 1;
        dialog->lpstrFile[0] = static_cast<char>(needed & 0xff);
        if (dialog->nMaxFile > 1) dialog->lpstrFile[1] = static_cast<char>((needed >> 8) & 0xff);
        return fail(FNERR_BUFFERTOOSMALL);
    }
    if (dialog->lpstrFileTitle && name.size() + 1 > dialog->nMaxFileTitle) return fail(FNERR_BUFFERTOOSMALL);

    std::memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    if (dialog->lpstrFileTitle) std::memcpy(dialog->lpstrFileTitle, name.c_str(), name.size() + 1);
    const std::size_t dot = path.rfind('.');
    {
        std::lock_guard<std::mutex> guard(dialog_lock);
        last_folder() = path.substr(0, name_offset);
    }
    dialog->nFileOffset = static_cast<WORD>(name_offset);
    dialog->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name_offset ? dot + 1 : 0);
    return TRUE;
}
