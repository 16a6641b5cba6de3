// A real top-level window with a Cancel button; the user's click travels as the system's
// messages do, through the button to the window's procedure.
#include <windows.h>
#include <commctrl.h>

#include "tests/capture_host/progress_window.h"

// The window keeps this struct's address in its user data, so the struct must stay at one address
// for as long as the window exists.
struct progress_window::state {
    HWND window = nullptr;
    HWND bar = nullptr;
    HWND cancel_button = nullptr;
    bool cancel_pressed = false;
};

namespace {

const char window_class[] = "GyrolumeHostProgress";

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The user data is zero until the constructor stores the state, so messages that arrive while
    // the window is being created find s null and go on to the default handling.
    auto* s = reinterpret_cast<progress_window::state*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL && HIWORD(wparam) == BN_CLICKED && s) {
        s->cancel_pressed = true;
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void register_class() {
    // The static's initializer runs once per process, so a second progress_window does not
    // register the class again.
    static const bool registered = [] {
        WNDCLASSA description = {};
        description.lpfnWndProc = window_procedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A class brush may be given as a system colour index plus one.
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        description.lpszClassName = window_class;
        // The progress bar's own class must be registered before the constructor can create a
        // window of it.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        return RegisterClassA(&description) != 0;
    }();
    (void)registered;
}

}  // namespace

progress_window::progress_window(const std::string& title) : state_(std::make_unique<state>()) {
    register_class();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    state_->window = CreateWindowExA(0, window_class, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 360, 120, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrA(state_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
    state_->bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 20, 12, 310, 18, state_->window, nullptr,
                                  instance, nullptr);
    // For a child window the menu argument carries the control id, here the IDCANCEL that
    // window_procedure looks for.
    state_->cancel_button = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 130, 40, 90,
                                            26, state_->window, reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
}

// Destroying the parent destroys the bar and the button too. state_ is freed only after this body,
// so messages sent during destruction still find it alive.
progress_window::~progress_window() {
    if (state_->window) DestroyWindow(state_->window);
}

void* progress_window::handle() const { return state_->window; }

std::string progress_window::title() const {
    // Holds 255 characters and the terminator; a longer title comes back cut.
    char text[256] = "";
    GetWindowTextA(state_->window, text, sizeof text);
    return text;
}

void progress_window::set_range(int minimum, int maximum) {
    SendMessageA(state_->bar, PBM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
}

void progress_window::set_position(int position) { SendMessageA(state_->bar, PBM_SETPOS, WPARAM(position), 0); }

std::string progress_window::bar() const {
    const LRESULT position = SendMessageA(state_->bar, PBM_GETPOS, 0, 0);
    // FALSE asks for the upper limit. With the default range, set_position(30) makes the result
    // "30 of 100".
    const LRESULT maximum = SendMessageA(state_->bar, PBM_GETRANGE, FALSE, 0);
    return std::to_string(position) + " of " + std::to_string(maximum);
}

// Posting only queues the click: cancel_pressed changes when cancelled() dispatches it and the
// button notifies its parent.
void progress_window::press_cancel() { PostMessageA(state_->cancel_button, BM_CLICK, 0, 0); }

bool progress_window::cancelled() {
    MSG message;
    // The null window takes messages for the calling thread's windows, so this must run on the
    // thread that made the window. The loop ends when the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return state_->cancel_pressed;
}
