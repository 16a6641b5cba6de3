#pragma once
// The host's progress window as the user sees it: a top-level window titled as the host made
// it, whose title the module rewrites, with a progress bar and a Cancel button. On Windows it
// is a real window of the system; elsewhere a window of the Windows stand-in.
#include <memory>
#include <string>

class progress_window {
public:
    explicit progress_window(const std::string& title);
    ~progress_window();
    progress_window(const progress_window&) = delete;
    progress_window& operator=(const progress_window&) = delete;

    // What FindWindowA finds.
    void* handle() const;
    std::string title() const;
    void set_range(int minimum, int maximum);
    void set_position(int position);
    // The bar as it stands: "position of maximum".
    std::string bar() const;
    // The user presses the Cancel button.
    void press_cancel();
    // Lets the window handle what the user did; true once Cancel has been pressed.
    bool cancelled();

    struct state;

private:
    std::unique_ptr<state> state_;
};
