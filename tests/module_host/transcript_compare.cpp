/*
 * Compares a transcript with a stored one, line by line and by position.
 */
#include "tests/module_host/transcript_compare.h"

#include <fstream>

std::vector<std::string> compare_transcript(const std::vector<std::string>& transcript, const char* expected_path) {
    std::ifstream file(expected_path);
    if (!file) return {std::string("cannot read ") + expected_path};
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) {
        // Lets a file with Windows line endings compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        expected.push_back(line);
    }
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < transcript.size() || i < expected.size(); ++i) {
        const std::string seen = i < transcript.size() ? transcript[i] : "(nothing)";
        const std::string wanted = i < expected.size() ? expected[i] : "(nothing)";
        if (seen != wanted) failures.push_back("transcript line " + std::to_string(i + 1) + ": " + seen + ", expected " + wanted);
    }
    return failures;
}
