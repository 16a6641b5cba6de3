#pragma once
// gyrolume capture --report FILE.json: what became of each model of the run, for a program
// (a scheduler's epilogue, a dashboard) to read. Written whole or not at all: into a new file
// beside FILE.json, then renamed over it.
#include <string>
#include <vector>

#include "cli/capture_batch.h"

namespace gyrolume_cli {

// The report's text: {"models": [{"model", "outcome", "exit_code", "message", "views", "seconds",
// "peak_memory_bytes", "movie"}...], "stopped_by": "SIGTERM" or null}.
std::string batch_report_text(const std::vector<model_outcome>& outcomes, int stop_signal);

// Writes it to path; answers why it could not, or "".
std::string write_batch_report(const std::string& path, const std::vector<model_outcome>& outcomes, int stop_signal);

}  // namespace gyrolume_cli
