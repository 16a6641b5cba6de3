#pragma once
// Owns one counted reference to a host interface and gives it back exactly once, with
// Release, when the holder leaves scope, on every path (exceptions included).
// Borrowed interfaces (host_scene, host_shape, host_distant_light) are never put in one.
#include <utility>

template <class Interface>
class counted_ref {
public:
    counted_ref() = default;
    explicit counted_ref(Interface* reference) : reference_(reference) {}
    counted_ref(const counted_ref&) = delete;
    counted_ref& operator=(const counted_ref&) = delete;
    counted_ref(counted_ref&& other) noexcept : reference_(std::exchange(other.reference_, nullptr)) {}
    counted_ref& operator=(counted_ref&& other) noexcept {
        if (this != &other) {
            release();
            reference_ = std::exchange(other.reference_, nullptr);
        }
        return *this;
    }
    ~counted_ref() { release(); }

    Interface* get() const { return reference_; }
    Interface* operator->() const { return reference_; }
    explicit operator bool() const { return reference_ != nullptr; }

    // Gives the reference back now; the holder is empty afterwards.
    void release() {
        if (Interface* reference = std::exchange(reference_, nullptr)) reference->Release();
    }

private:
    Interface* reference_ = nullptr;
};
