#include "cli/batch_report.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/signals.h"
#include "base/paths.h"

namespace gyrolume_cli {

std::string batch_report_text(const std::vector<model_outcome>& outcomes, int stop_signal) {
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const model_outcome& outcome : outcomes) {
        nlohmann::ordered_json entry;
        entry["model"] = outcome.job.model;
        entry["outcome"] = outcome_class(outcome);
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

std::string write_batch_report(const std::string& path, const std::vector<model_outcome>& outcomes, int stop_signal) {
    const std::string text = batch_report_text(outcomes, stop_signal);
    const std::string folder = base::folder_of(path);
    std::string partial = (folder == "/" ? "" : folder) + "/." + path.substr(base::folder_part(path).size()) + ".XXXXXX";
    const int out = ::mkostemp(partial.data(), O_CLOEXEC);
    if (out < 0) return path + ": cannot write the report: " + std::strerror(errno);
    ::fchmod(out, 0644);
    std::size_t done = 0;
    int failed = 0;
    while (done < text.size() && !failed) {
        const ssize_t wrote = ::write(out, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) failed = wrote < 0 ? errno : EIO;
        else done += std::size_t(wrote);
    }
    if (!failed && ::fsync(out) != 0) failed = errno;
    if (::close(out) != 0 && !failed) failed = errno;
    if (!failed && ::rename(partial.c_str(), path.c_str()) != 0) failed = errno;
    if (failed) {
        ::unlink(partial.c_str());
        return path + ": cannot write the report: " + std::strerror(failed);
    }
    return "";
}

}  // namespace gyrolume_cli
