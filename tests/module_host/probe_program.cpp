/*
 * Loads the module, probes it and gathers the failures of the probe, the transcript comparison and
 * the platform's checks in one list, which decides the exit status.
 */
#include "tests/module_host/probe_program.h"

#include <cstdio>

#include "tests/module_host/module_probe.h"
#include "tests/module_host/transcript_compare.h"

int run_probe_program(int argc, char** argv, module_file_checks platform_checks) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE EXPECTED_TRANSCRIPT\n", argv[0]);
        // Status 2 means wrong usage; 1 means a failed load or a failed check.
        return 2;
    }
    module_exports exports;
    std::string error;
    if (!load_module(argv[1], exports, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    probe_log log;
    probe_module(exports, log);
    // The transcript goes to standard output and failures to standard error, so the transcript can
    // be saved alone.
    for (const std::string& line : log.transcript) std::printf("%s\n", line.c_str());
    for (const std::string& failure : compare_transcript(log.transcript, argv[2])) log.failures.push_back(failure);
    if (platform_checks != nullptr) {
        for (const std::string& failure : platform_checks(argv[1])) log.failures.push_back(failure);
    }
    for (const std::string& failure : log.failures) std::fprintf(stderr, "FAIL %s\n", failure.c_str());
    std::fprintf(stderr, "%u failures\n", static_cast<unsigned>(log.failures.size()));
    return log.failures.empty() ? 0 : 1;
}
