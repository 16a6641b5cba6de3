#pragma once
// Everything process-wide that a capture redirects while the module runs, owned by one object
// and put back when it goes, on every path: the temporary folder (TMPDIR names a folder of this
// run's claim beside the output, where the module's temporary movie goes, so that no kill
// leaves it anywhere a later run into that folder does not look), the save dialog's answer (the output), the
// beep (silenced) and what a first Ctrl-C does under the run's signal_watch (it cancels; SIGTERM,
// SIGHUP or a second Ctrl-C stop). One at a time.
#include <string>

#include "cli/signals.h"

namespace gyrolume_cli {

class capture_session {
public:
    // folder: the run's own, which the module's temporary movie goes into.
    capture_session(const std::string& output, const std::string& folder);
    ~capture_session();
    capture_session(const capture_session&) = delete;
    capture_session& operator=(const capture_session&) = delete;

    // The folder of this run.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
};

}  // namespace gyrolume_cli
