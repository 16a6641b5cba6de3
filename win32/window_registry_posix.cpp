// FindWindowA and SetWindowTextA over a registry of top-level windows that hosts and tests
// create by title.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win32/stand_in_control.h"

namespace {

struct window_registry {
    std::mutex lock;
    std::uintptr_t last_id = 0;
    std::map<std::uintptr_t, std::string> titles;  // by id, that is by creation
};

window_registry& registry() {
    static window_registry windows;
    return windows;
}

std::uintptr_t id_of(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

namespace win32_stand_in {

HWND create_window(const char* title) {
    window_registry& windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    const std::uintptr_t id = ++windows.last_id;
    windows.titles[id] = title ? title : "";
    return reinterpret_cast<HWND>(id);
}

void destroy_window(HWND window) {
    window_registry& windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    windows.titles.erase(id_of(window));
}

std::string window_text(HWND window) {
    window_registry& windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    const auto found = windows.titles.find(id_of(window));
    return found == windows.titles.end() ? std::string() : found->second;
}

}  // namespace win32_stand_in

HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name) {
    if (class_name) return nullptr;
    window_registry& windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    // The newest window is the top of the Z order, where Windows starts looking.
    for (auto window = windows.titles.rbegin(); window != windows.titles.rend(); ++window) {
        if (!window_name || window->second == window_name) return reinterpret_cast<HWND>(window->first);
    }
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    window_registry& windows = registry();
    std::lock_guard<std::mutex> guard(windows.lock);
    const auto found = windows.titles.find(id_of(window));
    if (found == windows.titles.end()) return FALSE;
    found->second = text ? text : "";
    return TRUE;
}
