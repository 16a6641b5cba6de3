#pragma once
// Test helpers: a scratch folder per test, whole-file reads and writes, outside commands.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quicktime_testing {

// An empty folder named after the running test and this process (other builds of the same
// tests may run beside it), removed again when the test ends.
class scratch_folder {
public:
    scratch_folder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& letter : name)
            if (letter == '/') letter = '_';
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("gyrolume-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~scratch_folder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct command_result {
    int exit_code = -1;
    std::string output;  // standard output only
};

// Runs a shell command and collects its standard output.
inline command_result run_command(const std::string& command) {
    command_result outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
    int status = ::pclose(pipe);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// What a body run in a child process did: its exit code (128 + the signal that ended it), its
// peak resident memory and its time.
struct child_outcome {
    int exit_code = -1;
    std::uint64_t peak_bytes = 0;
    double seconds = 0;
};

template <typename body_type>
child_outcome run_in_child(const body_type& body) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    child_outcome outcome;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peak_bytes = std::uint64_t(usage.ru_maxrss) * 1024;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char letter : text) {
        if (letter == '\'') out += "'\\''";
        else out += letter;
    }
    return out + "'";
}

}  // namespace quicktime_testing
