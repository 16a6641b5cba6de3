// A window of the Windows stand-in, which has no controls: the bar and pressing Cancel are
// remembered.
#include "tests/capture_host/progress_window.h"
#include "win32/stand_in_control.h"

struct progress_window::state {
    HWND window = nullptr;
    int position = 0, maximum = 100;  // a new bar's, as Windows makes it
    bool cancel_pressed = false;
};

progress_window::progress_window(const std::string& title) : state_(std::make_unique<state>()) {
    state_->window = win32_stand_in::create_window(title.c_str());
}

progress_window::~progress_window() { win32_stand_in::destroy_window(state_->window); }

void* progress_window::handle() const { return state_->window; }
std::string progress_window::title() const { return win32_stand_in::window_text(state_->window); }
void progress_window::set_range(int, int maximum) { state_->maximum = maximum; }
void progress_window::set_position(int position) { state_->position = position; }
std::string progress_window::bar() const {
    return std::to_string(state_->position) + " of " + std::to_string(state_->maximum);
}
void progress_window::press_cancel() { state_->cancel_pressed = true; }
bool progress_window::cancelled() { return state_->cancel_pressed; }
