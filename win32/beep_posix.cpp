// MessageBeep: the handler a host or test set, else the terminal bell.
#include <unistd.h>

#include <functional>
#include <mutex>

#include "win32/stand_in_control.h"

namespace {

std::mutex beep_lock;
// A static inside a function is built on first use, so a handler can be set even while other
// globals are still being initialized.
std::function<void(unsigned)>& beep_handler() {
    static std::function<void(unsigned)> handler;
    return handler;
}

}  // namespace

namespace win32_stand_in {

void set_beep_handler(std::function<void(unsigned type)> handler) {
    std::lock_guard<std::mutex> guard(beep_lock);
    beep_handler() = std::move(handler);
}

}  // namespace win32_stand_in

BOOL WINAPI MessageBeep(UINT type) {
    std::function<void(unsigned)> handler;
    {
        std::lock_guard<std::mutex> guard(beep_lock);
        // Copied under the lock but called after its release, so a handler may itself beep or set
        // another handler without deadlock.
        handler = beep_handler();
    }
    if (handler) {
        handler(type);
    } else if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        // Only a failed write gives FALSE; with no handler and no terminal, silence counts as
        // success.
        if (write(STDERR_FILENO, &bell, 1) != 1) return FALSE;
    }
    return TRUE;
}
