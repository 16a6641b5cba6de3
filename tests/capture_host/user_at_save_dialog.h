#pragma once
// The user at the module's save dialog, acting while the host's thread waits in it: on
// Windows a second thread that finds the system's dialog, types into its file-name control
// and presses its buttons; elsewhere the Windows stand-in's handler.
#include <memory>
#include <string>

enum class save_dialog_action {
    save,           // type the path, press Save, and agree to replace an existing file
    keep_existing,  // type the path, press Save, decline to replace it, then press Cancel
    cancel,         // press Cancel
};

struct save_dialog_visit {
    bool dialog_shown = false;
    bool asked_to_replace = false;
    std::string failure;  // what the user could not do; empty when all went as planned
};

class user_at_save_dialog {
public:
    user_at_save_dialog(save_dialog_action action, std::string path);
    ~user_at_save_dialog();
    user_at_save_dialog(const user_at_save_dialog&) = delete;
    user_at_save_dialog& operator=(const user_at_save_dialog&) = delete;

    // Once the dialog is over: what the user saw and did.
    save_dialog_visit visit();

    struct state;

private:
    std::unique_ptr<state> state_;
};
