#pragma once
// gyrolume capture --report FILE.json: what became of each model of the run, for a program
// (a scheduler's epilogue, a dashboard) to read. Its folder is opened before the first model,
// so that a report that cannot be written is said at once, not after hours of work; the report
// is written whole or not at all, into a new file made in that open folder, then renamed over
// FILE.json (a report of an earlier run is replaced; anything but a plain file is not).
#include <string>
#include <vector>

#include "cli/capture_batch.h"

namespace gyrolume_cli {

// The report's text: {"models": [{"model", "outcome", "exit_code", "message", "views", "seconds",
// "peak_memory_bytes", "movie"}...], "stopped_by": "SIGTERM" or null}.
std::string batch_report_text(const std::vector<model_outcome>& outcomes, int stop_signal);

class report_destination {
public:
    report_destination() = default;
    ~report_destination();
    report_destination(const report_destination&) = delete;
    report_destination& operator=(const report_destination&) = delete;

    // Opens path's folder; answers why the report cannot go there, or "".
    std::string open(const std::string& path);
    bool wanted() const { return folder_ >= 0; }
    // Writes the report; answers why it could not, or "".
    std::string write(const std::vector<model_outcome>& outcomes, int stop_signal) const;

private:
    std::string path_, name_;
    int folder_ = -1;
};

}  // namespace gyrolume_cli
