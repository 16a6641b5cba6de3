#pragma once
// Everything a host can ask of the module, asked the way a host asks it: the entry points by
// name and the component's table by position. Each answer goes into a transcript that reads
// the same on every platform; each answer that differs from the host's documentation, and
// each call that leaves the stack moved, is a failure.
#include <string>
#include <vector>

#include "tests/module_host/module_exports.h"

struct probe_log {
    std::vector<std::string> transcript;
    std::vector<std::string> failures;

    // Records what was seen, and a failure when it is not what was expected.
    void answer(const std::string& call, const std::string& seen, const std::string& expected);
    void check(bool ok, const std::string& what);
};

void probe_module(const module_exports& exports, probe_log& log);
