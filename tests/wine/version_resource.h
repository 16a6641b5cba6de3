#pragma once
// Reads the module's version resource back as Windows does.
#include <string>
#include <vector>

// Failures for every part of the resource that is not what the module announces.
std::vector<std::string> check_version_resource(const char* module_path);
