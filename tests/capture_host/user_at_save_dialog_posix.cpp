#include <filesystem>

#include "tests/capture_host/user_at_save_dialog.h"
#include "win32/stand_in_control.h"

struct user_at_save_dialog::state {
    save_dialog_action action;
    std::string path;
    save_dialog_visit visit;
};

user_at_save_dialog::user_at_save_dialog(save_dialog_action action, std::string path)
    : state_(std::make_unique<state>(state{action, std::move(path), {}})) {
    state* s = state_.get();
    win32_stand_in::set_save_dialog_handler([s](const win32_stand_in::save_dialog_request& request) {
        using answer = win32_stand_in::save_dialog_answer;
        s->visit.dialog_shown = true;
        // Back at the dialog after declining to replace: give up.
        if (s->action == save_dialog_action::cancel || !request.declined_replacing.empty()) return answer{};
        // The stand-in asks before replacing exactly when the system would.
        s->visit.asked_to_replace = request.overwrite_prompt && std::filesystem::exists(s->path);
        // The last value answers the replace question: true for save, false for keep_existing.
        return answer{answer::outcome::chosen, s->path, s->action == save_dialog_action::save};
    });
}

// The handler holds a bare pointer into state_, so it is removed before state_ is freed.
user_at_save_dialog::~user_at_save_dialog() { win32_stand_in::set_save_dialog_handler(nullptr); }

save_dialog_visit user_at_save_dialog::visit() { return state_->visit; }
