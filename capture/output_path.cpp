#include "capture/output_path.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "capture/module_instance.h"
#include "win32/file_identity.h"
#include "win32/windows_api.h"

namespace capture {

static_assert(path_buffer_size == MAX_PATH, "a path buffer holds any path the system hands over");
static_assert(sizeof(void*) != 4 || offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76,
              "the structure up to lpTemplateName is 76 bytes on 32-bit Windows");

namespace {

// How many numbered names to try after the chosen one is taken.
constexpr int alternative_names = 100;

// folder + title, or folder + the title's stem + "-number" + its extension; false when it
// does not fit in a path buffer.
bool compose_name(char* out, const char* folder, const char* title, int number) {
    int length;
    if (number == 0) {
        length = std::snprintf(out, path_buffer_size, "%s%s", folder, title);
    } else {
        const char* extension = std::strrchr(title, '.');
        if (!extension) extension = title + std::strlen(title);
        length = std::snprintf(out, path_buffer_size, "%s%.*s-%d%s", folder, static_cast<int>(extension - title),
                               title, number, extension);
    }
    return length >= 0 && static_cast<std::size_t>(length) < path_buffer_size;
}

// Claims the first free name in the folder by creating it: the host's movie output then
// writes into a file this run made, never over one it did not, and never over the output.
bool claim_temp_movie(const char* folder, const char* title, const char* output_path, char* temp_movie_path) {
    for (int number = 0; number <= alternative_names; ++number) {
        if (!compose_name(temp_movie_path, folder, title, number)) break;
        if (!create_new_file(temp_movie_path)) continue;
        if (!same_file(temp_movie_path, output_path)) return true;
        // The output lies in the temporary folder under this very name: give it back.
        DeleteFileA(temp_movie_path);
    }
    temp_movie_path[0] = '\0';
    return false;
}

}  // namespace

void ask_output_path(char* output_path, char* temp_movie_path) {
    output_path[0] = '\0';
    temp_movie_path[0] = '\0';

    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = nullptr;
    dialog.hInstance = module_instance;
    dialog.lpstrFilter = "QTVR Object file\0*.mov\0";  // the literal's own NUL ends the list
    dialog.lpstrFile = output_path;
    dialog.nMaxFile = path_buffer_size;
    dialog.lpstrFileTitle = temp_movie_path;
    dialog.nMaxFileTitle = path_buffer_size;
    dialog.Flags = OFN_OVERWRITEPROMPT;
    dialog.lpstrDefExt = "mov";
    const bool chosen = GetSaveFileNameA(&dialog) != FALSE;

    char title[path_buffer_size];
    std::memcpy(title, temp_movie_path, path_buffer_size);
    title[path_buffer_size - 1] = '\0';
    temp_movie_path[0] = '\0';

    char folder[path_buffer_size];
    const DWORD folder_length = chosen ? GetTempPathA(path_buffer_size, folder) : 0;
    // A failed dialog may leave bytes in the buffer (the size a long path needs); a folder
    // that fails or does not fit, or no free name, ends the run as a cancel would.
    if (!chosen || folder_length == 0 || folder_length >= path_buffer_size ||
        !claim_temp_movie(folder, title, output_path, temp_movie_path)) {
        output_path[0] = '\0';
        temp_movie_path[0] = '\0';
    }
}

}  // namespace capture
