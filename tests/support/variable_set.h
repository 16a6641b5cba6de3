#pragma once
// An environment variable set for one scope and put back as it was afterwards: the budgets and
// folders a test gives the code it runs, and the processes that code starts.
#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class variable_set {
public:
    // A null name sets nothing: a table's case that needs no variable.
    variable_set(const char* name, const std::string& value) : name_(name) {
        if (!name_) return;
        if (const char* was = std::getenv(name)) old_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~variable_set() {
        if (!name_) return;
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    variable_set(const variable_set&) = delete;
    variable_set& operator=(const variable_set&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A sanitizer build's reader would catch its own SIGSEGV, report it and exit 1; a test that
// wants the signal a crash ends with leaves SIGSEGV to the system, in whatever options are set.
inline std::string crashes_by_signal() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return (options && *options ? std::string(options) + ":" : std::string()) + "handle_segv=0";
}

}  // namespace testing_support
