#include "cli/capture_report.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "cli/claim_owner.h"
#include "cli/complaint.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "cli/subcommand.h"
#include "cli/kept_views.h"
#include "base/outside_text.h"
#include "quicktime/file.h"

namespace gyrolume_cli {

namespace {

// A path as a POSIX shell reads it back: as it is when it holds nothing the shell treats
// specially, otherwise in single quotes; never taken for an option.
std::string shell_word(const std::string& path) {
    const std::string text = path.rfind('-', 0) == 0 ? "./" + path : path;
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./:=@%+,-") == std::string::npos;
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

void report_abort(int signal, int frames, const capture_outcome& outcome, output_claim& claim,
                  const checked_capture& checked, const capture_job& job) {
    const std::string& temporary_movie = outcome.temporary_movie;
    // Views that show nothing are not worth keeping: the capture would fail for them.
    if (checked.options.discard_on_abort || temporary_movie.empty() || frames == 0 || !outcome.any_view_shown) {
        claim.discard();
        complain("capture", "stopped by %s; nothing was converted, and the %d views were discarded\n",
                 signal_name(signal).c_str(), frames);
    } else {
        claim.keep_views();
        // The views taken up are in the temporary movie too, now.
        quicktime::remove_file(claim.views_folder() + "/" + kept_views_file);
        if (!outcome.settings.empty()) write_kept_settings(claim.views_folder(), outcome.settings);
        std::fprintf(stderr,
                     "gyrolume capture: stopped by %s; nothing was converted; the %d views rendered are kept, "
                     "playable, in %s\n",
                     signal_name(signal).c_str(), frames, base::terminal_safe(claim.shown(temporary_movie)).c_str());
        if (!outcome.settings.empty())
            complain("capture", "the same command into the same folder takes them up and renders "
                             "only the views still missing\n");
        complain("capture", "this finishes the object movie: gyrolume convert %s %s --rows %d --columns %d\n",
                 shell_word(claim.shown(temporary_movie)).c_str(), shell_word(job.movie).c_str(),
                 checked.captured_rows(), checked.options.columns);
    }
    throw stopped_by_signal{signal};
}

namespace {

std::uint64_t file_size(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

}  // namespace

int report_capture(const checked_capture& checked, const capture_job& job, const capture_outcome& outcome,
                   output_claim& claim, bool replace, model_outcome& result) {
    const capture_options& options = checked.options;
    const int frames = outcome.statistics.frames;
    if (outcome.temporary_movie.empty()) {
        throw std::runtime_error("capture declined: nothing was written");
    }
    // The module deletes its temporary movie only once the object movie is made.
    if (output_exists(outcome.temporary_movie) || !claim.written()) {
        // The module tells no one why; a file made where the movie should go, a little larger than
        // the temporary movie (as the object movie is), shows the system's cause.
        if (std::string refusal = output_write_refusal(job.movie, file_size(outcome.temporary_movie) + (1 << 16)); !refusal.empty())
            complain("capture", "%s\n", refusal.c_str());
        // Kept for the next run of the same capture too, which converts them without rendering.
        claim.keep_views();
        quicktime::remove_file(claim.views_folder() + "/" + kept_views_file);
        if (!outcome.settings.empty()) write_kept_settings(claim.views_folder(), outcome.settings);
        throw std::runtime_error(job.movie + ": the object movie could not be written; the " +
                                 std::to_string(frames) + " rendered views are kept in " + claim.shown(outcome.temporary_movie));
    }
    if (frames > 0 && !outcome.any_view_shown) {
        claim.discard();
        throw std::runtime_error("every view was empty, so no object movie was kept: " + outcome.framing +
                                 ", and nothing of it came in front of the camera");
    }
    std::size_t camera_bytes = 0;
    double camera_seconds = 0;
    if (outcome.cameras && frames > 0 && outcome.cameras->cameras().views.size() == std::size_t(frames)) {
        const auto start = std::chrono::steady_clock::now();
        auto added = add_view_cameras(claim.writing_path(), outcome.cameras->cameras());
        if (!added)
            throw std::runtime_error(job.movie + ": the views' cameras could not be added to the object movie: " +
                                     claim.shown(added.failure().reason));
        camera_bytes = *added;
        camera_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    claim.place(replace);
    result.movie = true;
    // The conversion was under way when the signal came: the object movie is whole.
    if (int signal = stop_signal()) {
        complain("capture", "%s came while the object movie was written; %s is complete\n",
                 signal_name(signal).c_str(), base::terminal_safe(job.movie).c_str());
        throw stopped_by_signal{signal};
    }
    if (outcome.sheet) outcome.sheet->write(job.sheet);
    const int rows = checked.captured_rows();
    // Names as the user gave them, but shown so that they cannot command the terminal.
    const std::string movie = base::terminal_safe(job.movie);
    if (cancel_requested())
        std::printf("cancelled: %s holds the %d views rendered of %d x %d\n", movie.c_str(), frames, rows,
                    options.columns);
    else
        std::printf("%s: %d rows x %d columns of %dx%d%s\n", movie.c_str(), rows, options.columns,
                    checked.frame_width(), checked.size.height, checked.stereo() ? " stereo pairs" : "");
    if (outcome.sheet) std::printf("%s: contact sheet\n", base::terminal_safe(job.sheet).c_str());
    if (options.timing) {
        // What is neither rendering nor movie output is the module's own work, with the
        // host calls it makes (the dialogs, the rig, the stereo pixel copy, the conversion).
        const host::host_statistics& statistics = outcome.statistics;
        // The wait for the last depth images is the capture's too.
        const double seconds = outcome.run_seconds + (camera_bytes > 0 ? outcome.cameras->waited_seconds() : 0);
        double module_seconds = seconds - statistics.render_seconds - statistics.movie_seconds;
        std::printf("timing: %d views in %.3f s (%.1f views/s), %d renders; rendering %.3f s, module %.3f s, "
                    "movie output %.3f s; before them, ambient occlusion %.3f s; in the first render, light from the model %.3f s\n",
                    frames, seconds, seconds > 0 ? frames / seconds : 0.0, statistics.renders,
                    statistics.render_seconds, module_seconds, statistics.movie_seconds, outcome.occlusion_seconds,
                    outcome.model_light_seconds);
        if (camera_bytes > 0)
            std::printf("timing: the views' cameras: depth images %.3f s (%.2f ms a view), %.3f s waited for after "
                        "the last view, %zu bytes added to the movie in %.3f s\n",
                        outcome.cameras->seconds(), 1000 * outcome.cameras->seconds() / frames,
                        outcome.cameras->waited_seconds(), camera_bytes, camera_seconds);
    }
    return exit_success;
}

}  // namespace gyrolume_cli
