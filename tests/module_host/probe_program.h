#pragma once
// The host program around the probe: loads the module named on the command line, asks it
// everything, prints the transcript and compares it with the one every build must give.
// Usage: PROGRAM MODULE EXPECTED_TRANSCRIPT
#include <string>
#include <vector>

// Checks of the platform's own beyond the probe; failures for what is wrong.
using module_file_checks = std::vector<std::string> (*)(const char* module_path);

// The program's exit status: 0 when every check passed.
int run_probe_program(int argc, char** argv, module_file_checks platform_checks);
