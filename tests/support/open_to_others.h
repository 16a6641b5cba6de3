#pragma once
// Whether a user of the test's own making may run a program of the build: a root user is never
// held to a process limit, so the tests of such limits run the program as another user, and
// every folder on the way to it must let others pass.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quicktime_testing {

inline bool open_to_others(const std::string& program) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(program.c_str(), nullptr), &std::free);
    if (!real) return false;
    std::string path = real.get();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH)) return false;
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/')) {
        path.resize(slash);
        if (stat(path.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH)) return false;
    }
    return true;
}

}  // namespace quicktime_testing
