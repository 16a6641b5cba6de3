/*
 * Keeps one process-wide table from paths to system handles. A held_file enters its handle when it
 * is built and takes it out when it is destroyed, while held_handle looks a path up. Each access
 * to the table takes table_lock first.
 */
#include "quicktime/held_files.h"

#include <atomic>
#include <map>
#include <utility>

namespace quicktime {

namespace {

// A spin lock: the table is touched a few times a picture, and MinGW's threads have no std::mutex.
struct table_lock {
    table_lock() {
        while (taken().test_and_set(std::memory_order_acquire)) {
        }
    }
    ~table_lock() { taken().clear(std::memory_order_release); }
    static std::atomic_flag& taken() {
        static std::atomic_flag flag = ATOMIC_FLAG_INIT;
        return flag;
    }
};

std::map<std::string, std::intptr_t>& handles() {
    static std::map<std::string, std::intptr_t> held;
    return held;
}

}  // namespace

held_file::held_file(const std::string& path, file opened) : path_(path), opened_(std::move(opened)) {
    const table_lock lock;
    // emplace leaves an existing entry alone, so a second holder gets false here and its
    // destructor does not erase the first one's entry.
    holds_ = handles().emplace(path_, opened_.handle_).second;
}

held_file::held_file(held_file&& other) noexcept
    : path_(std::move(other.path_)), opened_(std::move(other.opened_)), holds_(other.holds_) {
    // The entry now belongs to the new object.
    other.holds_ = false;
}

held_file::~held_file() {
    if (!holds_) return;
    const table_lock lock;
    handles().erase(path_);
}

std::optional<std::intptr_t> held_handle(const std::string& path) {
    const table_lock lock;
    const auto found = handles().find(path);
    if (found == handles().end()) return std::nullopt;
    return found->second;
}

}  // namespace quicktime
