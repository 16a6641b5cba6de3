// The system's save dialog played from a second thread, as a user would: wait for the dialog
// to appear, type the path into its file-name control, press Save, answer the question about
// replacing a file, or press Cancel. Every wait is bounded, and a user who cannot go on
// cancels the dialog so that the host's thread is never left waiting in it.
#include <windows.h>

#include <cstring>

#include "tests/capture_host/user_at_save_dialog.h"

namespace {

constexpr DWORD patience_ms = 30000;
constexpr DWORD poll_ms = 20;
// The file-name control of the system's dialog (cmb13, and edt1 in older templates).
constexpr int file_name_combo = 0x47c, file_name_edit = 0x480;

bool ours(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() && IsWindowVisible(window);
}

// A dialog-class top-level window of this process owned by `owner` (none: not owned).
HWND find_dialog(HWND owner) {
    for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, "#32770", nullptr));)
        if (ours(window) && GetWindow(window, GW_OWNER) == owner) return window;
    return nullptr;
}

struct child_search {
    const char* class_name;
    int id;
    HWND found;
};

BOOL CALLBACK match_child(HWND child, LPARAM search_address) {
    auto* search = reinterpret_cast<child_search*>(search_address);
    char class_name[64] = "";
    GetClassNameA(child, class_name, sizeof class_name);
    if (GetDlgCtrlID(child) != search->id || std::strcmp(class_name, search->class_name) != 0) return TRUE;
    search->found = child;
    return FALSE;
}

// Any descendant of that class and control id.
HWND find_control(HWND parent, const char* class_name, int id) {
    child_search search{class_name, id, nullptr};
    EnumChildWindows(parent, match_child, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A button is pressed by a click message, posted: the dialog's answer to it may be a modal
// box of its own, which must not block this thread.
bool press(HWND parent, int id) {
    HWND button = find_control(parent, "Button", id);
    return button && PostMessageA(button, BM_CLICK, 0, 0);
}

template <class Condition>
bool wait_until(Condition condition) {
    for (DWORD waited = 0; waited < patience_ms; waited += poll_ms) {
        if (condition()) return true;
        Sleep(poll_ms);
    }
    return condition();
}

}  // namespace

struct user_at_save_dialog::state {
    save_dialog_action action;
    std::string path;
    save_dialog_visit visit;
    HANDLE thread = nullptr;

    void act() {
        HWND dialog = nullptr;
        if (!wait_until([&] { return (dialog = find_dialog(nullptr)) != nullptr; })) {
            visit.failure = "no save dialog appeared";
            return;
        }
        visit.dialog_shown = true;
        visit.failure = play(dialog);
        // Whatever went wrong, the dialog must end.
        if (!visit.failure.empty() && IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    std::string play(HWND dialog) {
        if (action == save_dialog_action::cancel) return press(dialog, IDCANCEL) ? "" : "no Cancel button";
        HWND name = find_control(dialog, "Edit", file_name_combo);
        if (!name) name = find_control(dialog, "Edit", file_name_edit);
        if (!name) return "no file-name control in the dialog";
        // Typed key by key into the empty field, as the keyboard delivers characters.
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        for (char letter : path) SendMessageA(name, WM_CHAR, static_cast<unsigned char>(letter), 1);
        std::string field(path.size() + 2, '\0');
        field.resize(std::size_t(GetWindowTextA(name, field.data(), int(field.size()))));
        if (field != path) return "the file-name control holds \"" + field + "\" after typing";
        if (!press(dialog, IDOK)) return "no Save button";
        HWND question = nullptr;
        if (!wait_until([&] { return !IsWindow(dialog) || (question = find_dialog(dialog)) != nullptr; }))
            return "the dialog neither closed nor asked anything after Save";
        if (!question) return "";
        visit.asked_to_replace = true;
        if (action == save_dialog_action::save) {
            if (!press(question, IDYES)) return "no Yes button in the question";
        } else {
            if (!press(question, IDNO)) return "no No button in the question";
            if (!wait_until([&] { return !IsWindow(question); })) return "the question stayed after No";
            if (!press(dialog, IDCANCEL)) return "no Cancel button";
        }
        return wait_until([&] { return !IsWindow(dialog); }) ? "" : "the dialog stayed open";
    }
};

namespace {
DWORD WINAPI user_thread(void* user) {
    static_cast<user_at_save_dialog::state*>(user)->act();
    return 0;
}
}  // namespace

user_at_save_dialog::user_at_save_dialog(save_dialog_action action, std::string path)
    : state_(std::make_unique<state>()) {
    state_->action = action;
    state_->path = std::move(path);
    state_->thread = CreateThread(nullptr, 0, user_thread, state_.get(), 0, nullptr);
    if (!state_->thread) state_->visit.failure = "cannot start the user's thread";
}

user_at_save_dialog::~user_at_save_dialog() {
    if (!state_->thread) return;
    // The user gives up within its own patience; past that, leave it rather than its memory.
    if (WaitForSingleObject(state_->thread, 3 * patience_ms) == WAIT_OBJECT_0)
        CloseHandle(state_->thread);
    else
        state_.release();
}

save_dialog_visit user_at_save_dialog::visit() {
    if (state_->thread && WaitForSingleObject(state_->thread, 3 * patience_ms) != WAIT_OBJECT_0)
        return {state_->visit.dialog_shown, state_->visit.asked_to_replace, "the user's thread did not finish"};
    return state_->visit;
}
