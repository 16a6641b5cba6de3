/*
 * Turns the outcomes of a run into JSON text and puts that text on disk under its final name in a
 * single rename. open has to succeed before write is called: it keeps a descriptor of the folder
 * and the bare file name, and write creates, renames and removes files only through these. Both
 * answer an empty string on success and otherwise a message that begins with the path.
 */
#include "cli/batch_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>

#include "cli/signals.h"
#include "base/paths.h"

namespace gyrolume_cli {

std::string batch_report_text(const std::vector<model_outcome>& outcomes, int stop_signal) {
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const model_outcome& outcome : outcomes) {
        nlohmann::ordered_json entry;
        entry["model"] = outcome.job.model;
        entry["outcome"] = outcome_class(outcome);
        // A model not reached still holds the default code 0, the same as success, so null is
        // written in its place.
        entry["exit_code"] = outcome.reached ? nlohmann::ordered_json(outcome.code) : nlohmann::ordered_json();
        entry["message"] = outcome.message;
        entry["views"] = outcome.views;
        entry["seconds"] = outcome.seconds;
        entry["peak_memory_bytes"] = outcome.peak_memory;
        entry["movie"] = outcome.movie ? nlohmann::ordered_json(outcome.job.movie) : nlohmann::ordered_json();
        models.push_back(entry);
    }
    nlohmann::ordered_json report;
    report["models"] = models;
    report["stopped_by"] = stop_signal ? nlohmann::ordered_json(signal_name(stop_signal)) : nlohmann::ordered_json();
    // Paths that are not UTF-8 are kept readable, each bad byte replaced.
    return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

report_destination::~report_destination() {
    if (folder_ >= 0) ::close(folder_);
}

std::string report_destination::open(const std::string& path) {
    path_ = path;
    name_ = path.substr(base::folder_part(path).size());
    const auto refused = [&](int error) { return path + ": cannot write the report: " + std::strerror(error); };
    // These names can only stand for a folder, so they are refused before anything is opened.
    if (name_.empty() || name_ == "." || name_ == "..") return refused(EISDIR);
    folder_ = ::open(base::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return refused(errno);
    struct stat there {};
    // The link itself is looked at, not its target, so a symbolic link is refused even when it
    // leads to a plain file. A name that does not exist yet passes.
    if (::fstatat(folder_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode)) {
        ::close(folder_);
        // Makes wanted() answer false and keeps the destructor from closing the same descriptor
        // twice.
        folder_ = -1;
        return path + ": cannot write the report: not a plain file";
    }
    return "";
}

std::string report_destination::write(const std::vector<model_outcome>& outcomes, int stop_signal) const {
    const std::string text = batch_report_text(outcomes, stop_signal);
    const auto refused = [&](int error) { return path_ + ": cannot write the report: " + std::strerror(error); };
    std::string partial;
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        partial = "." + name_ + "." + std::to_string(std::random_device{}());
        // O_EXCL makes the call fail on a name already there, so no other file is overwritten;
        // EEXIST leads to another random name, any other error ends the attempt.
        out = ::openat(folder_, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out < 0 && errno != EEXIST) return refused(errno);
    }
    if (out < 0) return refused(EEXIST);
    std::size_t done = 0;
    int failed = 0;
    while (done < text.size() && !failed) {
        // A write may take only part of the text, so the next one starts at done. An answer of 0
        // sets no errno and becomes EIO, which ends the loop.
        const ssize_t wrote = ::write(out, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) failed = wrote < 0 ? errno : EIO;
        else done += std::size_t(wrote);
    }
    // Synced before the rename, so that the final name is not given to contents the system has yet
    // to store.
    if (!failed && ::fsync(out) != 0) failed = errno;
    // Closed after a failure too, but the first error is the one reported.
    if (::close(out) != 0 && !failed) failed = errno;
    if (!failed && ::renameat(folder_, partial.c_str(), folder_, name_.c_str()) != 0) failed = errno;
    if (failed) {
        ::unlinkat(folder_, partial.c_str(), 0);
        return refused(failed);
    }
    return "";
}

}  // namespace gyrolume_cli
