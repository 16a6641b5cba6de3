#include "quicktime/held_files.h"

#include <map>
#include <mutex>
#include <utility>

namespace quicktime {

namespace {

std::mutex& guard() {
    static std::mutex held;
    return held;
}

std::map<std::string, std::intptr_t>& handles() {
    static std::map<std::string, std::intptr_t> held;
    return held;
}

}  // namespace

held_file::held_file(const std::string& path, file opened) : path_(path), opened_(std::move(opened)) {
    std::lock_guard<std::mutex> lock(guard());
    holds_ = handles().emplace(path_, opened_.handle_).second;
}

held_file::held_file(held_file&& other) noexcept
    : path_(std::move(other.path_)), opened_(std::move(other.opened_)), holds_(other.holds_) {
    other.holds_ = false;
}

held_file::~held_file() {
    if (!holds_) return;
    std::lock_guard<std::mutex> lock(guard());
    handles().erase(path_);
}

std::optional<std::intptr_t> held_handle(const std::string& path) {
    std::lock_guard<std::mutex> lock(guard());
    const auto found = handles().find(path);
    if (found == handles().end()) return std::nullopt;
    return found->second;
}

}  // namespace quicktime
