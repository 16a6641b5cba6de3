#pragma once
// Everything process-wide that a capture redirects while the module runs, owned by one object
// and put back when it goes, on every path: the temporary folder (TMPDIR names a folder of this
// run, where the module's temporary movie goes), the save dialog's answer (the output), the
// beep (silenced) and what a first Ctrl-C does under the run's signal_watch (it cancels; SIGTERM,
// SIGHUP or a second Ctrl-C stop). One at a time.
#include <string>

#include "cli/signals.h"

namespace gyrolume_cli {

class capture_session {
public:
    // Throws std::runtime_error when the temporary folder cannot be made.
    explicit capture_session(const std::string& output);
    ~capture_session();
    capture_session(const capture_session&) = delete;
    capture_session& operator=(const capture_session&) = delete;

    // The folder of this run.
    const std::string& folder() const { return folder_; }
    // Removes empty files left in the folder, and the folder when nothing else is in it.
    void remove_folder_if_empty() const;

private:
    std::string folder_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
};

}  // namespace gyrolume_cli
