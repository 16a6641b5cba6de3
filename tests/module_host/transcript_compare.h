#pragma once
// The transcript every build of the module must give: the same calls, the same answers.
#include <string>
#include <vector>

// Failures for every line that differs from the file at expected_path, or for a missing file.
std::vector<std::string> compare_transcript(const std::vector<std::string>& transcript, const char* expected_path);
