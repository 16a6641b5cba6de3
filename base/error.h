#pragma once
// The one error type of every layer: what went wrong, where, and in which file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct error {
    enum class kind {
        invalid_data,  // the bytes break the file format
        no_movie,      // a well-formed file without a movie in it
        unsupported,   // valid, but beyond what this library does
        end_of_file,   // a read ran past the end of the file
        not_found,     // no such file
        io,            // the system refused a read, write, open or rename
        no_space,      // the disk is full
        no_memory,     // an allocation the input asked for is beyond the library's bounds
        refused,       // the input names a file it may not read
        interrupted,   // the caller asked to stop
    };
    kind what = kind::invalid_data;
    std::string reason;
    std::uint64_t offset = 0;  // file offset the reason refers to; meaningful for data errors
    std::string path;          // filled in where the file is known
};

error invalid_data(std::uint64_t offset, std::string reason);
error unsupported(std::uint64_t offset, std::string reason);

// "path: offset: reason" for data errors, "path: reason" otherwise.
std::string describe(const error& failure);

// A value or the error that prevented it.
template <typename T>
class result {
public:
    result(T value) : state_(std::move(value)) {}
    result(error failure) : state_(std::move(failure)) {}
    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const error& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, error> state_;
};

// Steps that yield nothing but may fail.
using status = std::optional<error>;

}  // namespace base
