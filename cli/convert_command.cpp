// gyrolume convert: the module's object-movie writer on any linear movie.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/output_checks.h"
#include "cli/signals.h"
#include "cli/subcommand.h"
#include "qtvr/object_movie_writer.h"
#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/movie_toolbox.h"
#include "quicktime/outside_text.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

struct convert_arguments {
    std::string temporary, output;
    std::int16_t rows = 0, columns = 0;
    bool allow_outside_references = false;
};

// Once a signal asks to stop, every further write fails, and the writer abandons and removes
// its partial files as after any failure.
class stop_on_signal : public quicktime::system_layer {
public:
    quicktime::status write_at(quicktime::file& target, std::uint64_t offset, const void* buffer,
                               std::size_t count) override {
        if (stop_signal()) return stopped(target);
        return system_layer::write_at(target, offset, buffer, count);
    }
    quicktime::status append_from(quicktime::file& target, const quicktime::file& source, std::uint64_t offset,
                                  std::uint64_t count) override {
        if (stop_signal()) return stopped(target);
        return system_layer::append_from(target, source, offset, count);
    }

private:
    static quicktime::error stopped(const quicktime::file& target) {
        return quicktime::error{quicktime::error::kind::interrupted, "stopped by " + signal_name(stop_signal()), 0,
                                target.path()};
    }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "gyrolume convert: %s\n", quicktime::terminal_safe(what).c_str());
    return exit_failure;
}

// How the movie's frames fit the grid. Fewer frames than views are what a stopped capture keeps:
// the object movie is written, as the module writes it after a cancel, and players show the
// views it lacks as missing. More frames than views would be views no grid position shows.
struct grid_fit {
    std::string refusal;
    std::string warning;
};

grid_fit fit_grid(const convert_arguments& a) {
    auto movie = quicktime::read_movie_file(a.temporary);
    if (!movie) return {};  // the writer names the fault
    for (const quicktime::track& t : movie->tracks) {
        if (t.content.handler_type != quicktime::codes::vide) continue;
        const long views = long(a.rows) * a.columns, frames = long(t.content.samples.sample_count);
        const std::string grid = a.temporary + ": a grid of " + std::to_string(a.rows) + " x " + std::to_string(a.columns);
        if (frames > views)
            return {grid + " has " + std::to_string(views) + " views, and the movie's video track has " +
                            std::to_string(frames) + " frames",
                    ""};
        if (frames < views)
            return {"", grid + " needs " + std::to_string(views) + " frames, and the movie's video track has " +
                                std::to_string(frames) + ": " + std::to_string(views - frames) +
                                (views - frames == 1 ? " view is" : " views are") + " missing"};
        return {};
    }
    return {};
}

int run_convert(const convert_arguments& a) {
    if (std::string refusal = output_refusal(a.output); !refusal.empty()) return fail(refusal);
    if (std::string clash = clashing_files({{"output", a.output}}, {{"temporary", a.temporary}}); !clash.empty())
        return fail(clash);
    const grid_fit fit = fit_grid(a);
    if (!fit.refusal.empty()) return fail(fit.refusal);
    if (!fit.warning.empty())
        std::fprintf(stderr, "gyrolume convert: warning: %s\n", quicktime::terminal_safe(fit.warning).c_str());
    // The module ends every conversion with the system's beep; a terminal needs none.
    win32_stand_in::set_beep_handler([](unsigned) {});
    quicktime::allow_outside_references(a.allow_outside_references);
    signal_watch signals(first_interrupt::stops);
    stop_on_signal stopping;
    quicktime::system_layer* previous = quicktime::use_system_layer(&stopping);
    const qtvr::conversion_outcome outcome =
        qtvr::write_object_movie(a.temporary.c_str(), a.output.c_str(), a.rows, a.columns);
    quicktime::use_system_layer(previous);
    // The writer has removed its partial files by now.
    if (int signal = stop_signal()) end_by_signal(signal);
    if (outcome.written()) return exit_success;
    return fail(a.output + " from " + a.temporary + ": " + outcome.failed_step + " failed with QuickTime result " +
                std::to_string(outcome.code) + (outcome.cause.empty() ? "" : ": " + outcome.cause));
}

}  // namespace

handler attach_convert(CLI::App& app) {
    auto arguments = std::make_shared<convert_arguments>();
    app.add_option("temporary", arguments->temporary, "the linear movie whose frames are the views, row by row; fewer frames than views (a stopped "
                   "capture's) are written with a warning, the views they lack shown as missing; more are refused")
        ->type_name("MOVIE")
        ->required();
    app.add_option("output", arguments->output, "the object movie to write; an existing file is replaced")
        ->type_name("MOVIE")
        ->required();
    app.add_option("--rows", arguments->rows, "rows of the grid of views")->required()->check(CLI::PositiveNumber);
    app.add_option("--columns", arguments->columns, "columns of the grid of views")
        ->required()
        ->check(CLI::PositiveNumber);
    app.add_flag("--allow-outside-references", arguments->allow_outside_references,
                 "read sample data that the movie's data references place outside its own folder (only for a "
                 "movie you trust: its output may carry any file you can read)");
    return [arguments] { return run_convert(*arguments); };
}

}  // namespace gyrolume_cli
