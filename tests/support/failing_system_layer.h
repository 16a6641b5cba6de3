#pragma once
// A system layer for tests: the platform's own, except for one chosen call, which fails as a
// full disk, a missing file or a short memory would make it fail.
#include <string>

#include "quicktime/file.h"

namespace quicktime_testing {

enum class system_call { open_for_reading, create, read, write, append, reserve_memory };

// In place for its lifetime: the call of the chosen kind that follows `skip` successful ones
// fails with `kind`; every other call goes to the platform.
class failing_system_layer : public quicktime::system_layer {
public:
    failing_system_layer(system_call call, base::error::kind kind, int skip = 0)
        : call_(call), kind_(kind), skip_(skip), previous_(quicktime::use_system_layer(this)) {}
    ~failing_system_layer() override { quicktime::use_system_layer(previous_); }
    failing_system_layer(const failing_system_layer&) = delete;
    failing_system_layer& operator=(const failing_system_layer&) = delete;

    base::result<quicktime::file> open_for_reading(const std::string& path) override {
        if (due(system_call::open_for_reading)) return failure(path);
        return system_layer::open_for_reading(path);
    }
    base::result<quicktime::file> create(const std::string& path, bool exclusive) override {
        if (due(system_call::create)) return failure(path);
        return system_layer::create(path, exclusive);
    }
    base::status read_at(const quicktime::file& source, std::uint64_t offset, void* buffer,
                              std::size_t count) override {
        if (due(system_call::read)) return failure(source.path());
        return system_layer::read_at(source, offset, buffer, count);
    }
    base::status write_at(quicktime::file& target, std::uint64_t offset, const void* buffer,
                               std::size_t count) override {
        if (due(system_call::write)) return failure(target.path());
        return system_layer::write_at(target, offset, buffer, count);
    }
    base::status append_from(quicktime::file& target, const quicktime::file& source, std::uint64_t offset,
                                  std::uint64_t count) override {
        if (due(system_call::append)) return failure(target.path());
        return system_layer::append_from(target, source, offset, count);
    }
    base::status reserve_memory(std::size_t count) override {
        if (due(system_call::reserve_memory)) return failure("");
        return system_layer::reserve_memory(count);
    }

    // Whether the chosen call has failed yet.
    bool failed() const { return failed_; }

private:
    bool due(system_call call) {
        if (call != call_ || failed_) return false;
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        failed_ = true;
        return true;
    }
    base::error failure(const std::string& path) const {
        return base::error{kind_, "failed as the test asked", 0, path};
    }

    system_call call_;
    base::error::kind kind_;
    int skip_;
    bool failed_ = false;
    quicktime::system_layer* previous_;
};

}  // namespace quicktime_testing
