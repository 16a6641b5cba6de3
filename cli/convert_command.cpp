// gyrolume convert: the module's object-movie writer on any linear movie.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/paths.h"
#include "cli/claim_owner.h"
#include "cli/complaint.h"
#include "cli/output_claim.h"
#include "cli/output_checks.h"
#include "cli/picture_input.h"
#include "cli/signals.h"
#include "cli/stop_on_signal.h"
#include "cli/subcommand.h"
#include "qtvr/object_movie_writer.h"
#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/movie_toolbox.h"
#include "base/outside_text.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

// What CLI11 parses for both kinds of conversion. From a movie, run() sorts `inputs` into
// `temporary`, the linear movie that is read, and `output`; from pictures, `temporary` stays
// empty.
struct convert_arguments {
    std::vector<std::string> inputs;
    std::string temporary, output;
    // Zero rows means that --rows was not given, since the option itself accepts only positive
    // numbers: pictures then get one row, and a movie is refused.
    std::int16_t rows = 0, columns = 0;
    bool allow_outside_references = false, force = false;
    picture_arguments pictures;
};

// The text may hold file names, so it is made fit for a terminal and passed as an argument, never
// as the format, where a percent sign in a name would be read as a conversion. Answers the exit
// code so that a caller can report and return at once.
int fail(const std::string& what) {
    complain("convert", "%s\n", base::terminal_safe(what).c_str());
    return exit_failure;
}

// The claim of the output's name in its folder, or the exit code of a refusal.
int claimed(const std::string& output, std::optional<output_claim>& claim) {
    // Built inside the caller's optional, so that the claim lasts as long as the caller's work;
    // when the constructor throws, the optional stays empty and the exception becomes a message
    // and an exit code.
    try {
        claim.emplace(output, "conversion");
    } catch (const std::runtime_error& refused) {
        return fail(refused.what());
    }
    return exit_success;
}

// The written movie moved to its name; replace: over a file there.
int placed(output_claim& claim, bool replace) {
    // Without `replace`, a file that has appeared at the output's name since it was checked makes
    // place() throw, and the run ends as a failure although the movie was written.
    try {
        claim.place(replace);
    } catch (const std::runtime_error& refused) {
        return fail(refused.what());
    }
    return exit_success;
}

// How the movie's frames fit the grid. Fewer frames than views are what a stopped capture keeps:
// the object movie is written, as the module writes it after a cancel, and players show the
// views it lacks as missing. More frames than views would be views no grid position shows.
struct grid_fit {
    // At most one of the two is set. Both empty means that the frames fit, or that the movie gave
    // nothing to judge by.
    std::string refusal;
    std::string warning;
};

// Only the first video track is judged. With 2 rows of 12 columns, 24 frames pass, 25 are refused,
// and 23 give a warning that 1 view is missing.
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
    // A movie without a video track is not refused here; it goes on to the writer like one that
    // could not be read.
    return {};
}

// Everything that can be refused from the names, the user's answer and the frame count comes
// before the claim, so a refusal leaves nothing new in the output's folder. Only then is the movie
// written into the claim and moved to its name.
int run_convert(const convert_arguments& a) {
    if (std::string refusal = output_refusal(a.output); !refusal.empty()) return fail(refusal);
    // Comes before the question about replacing, so that nobody is asked to agree to overwriting
    // the very movie being read.
    if (std::string clash = clashing_files({{"output", a.output}}, {{"temporary", a.temporary}}); !clash.empty())
        return fail(clash);
    const replacing answer = ask_to_replace(a.output, a.force);
    if (!answer.refusal.empty()) return fail(answer.refusal);
    const grid_fit fit = fit_grid(a);
    if (!fit.refusal.empty()) return fail(fit.refusal);
    if (!fit.warning.empty())
        complain("convert", "warning: %s\n", base::terminal_safe(fit.warning).c_str());
    remove_abandoned_claims_saying(base::folder_of(a.output), "convert");
    // Declared before the claim and so destroyed after it: the watch covers the claim's whole
    // life.
    signal_watch signals(first_interrupt::stops);
    std::optional<output_claim> claim;
    if (int code = claimed(a.output, claim); code != exit_success) return code;
    // The module ends every conversion with the system's beep; a terminal needs none.
    win32_stand_in::set_beep_handler([](unsigned) {});
    // A setting of the module rather than an argument of the writer, so it has to be made before
    // the call below.
    quicktime::allow_outside_references(a.allow_outside_references);
    stop_on_signal stopping;
    // The layer is a local object that the module reaches through a pointer, so the previous one
    // is put back as soon as the writer returns; otherwise the module would keep a pointer to a
    // dead object.
    quicktime::system_layer* previous = quicktime::use_system_layer(&stopping);
    const qtvr::conversion_outcome outcome =
        qtvr::write_object_movie(a.temporary.c_str(), claim->writing_path().c_str(), a.rows, a.columns);
    quicktime::use_system_layer(previous);
    // Asked before the outcome, because a stop counts as a stop whether the writer finished or
    // failed. The claim is discarded by hand since ending by a signal does not unwind the stack,
    // and its destructor would not run.
    if (int signal = stop_signal()) {
        claim->discard();
        end_by_signal(signal);
    }
    if (outcome.written()) return placed(*claim, answer.agreed);
    return fail(a.output + " from " + a.temporary + ": " + outcome.failed_step + " failed with QuickTime result " +
                std::to_string(outcome.code) + (outcome.cause.empty() ? "" : ": " + claim->shown(outcome.cause)));
}

// Differs from fail() in the exit code alone, which tells a script that the command line has to
// change, not the files.
int usage(const std::string& what) {
    complain("convert", "%s\n", base::terminal_safe(what).c_str());
    return exit_usage;
}

// A linear movie and the object movie (as two inputs, or one and -o), or pictures and -o.
int run(convert_arguments& a) {
    // The inputs themselves choose the branch. Pictures may be any number of files, so the last
    // one cannot be taken for the output as it can with a movie, and -o is needed.
    if (are_pictures(a.inputs)) {
        if (a.output.empty()) return usage("pictures need -o OUTPUT.mov");
        if (a.allow_outside_references) return usage("--allow-outside-references is for a movie, not pictures");
        if (std::string refusal = output_refusal(a.output); !refusal.empty()) return fail(refusal);
        const replacing answer = ask_to_replace(a.output, a.force);
        if (!answer.refusal.empty()) return fail(answer.refusal);
        if (std::string refusal = output_folder_refusal(a.output); !refusal.empty()) return fail(refusal);
        remove_abandoned_claims_saying(base::folder_of(a.output), "convert");
        signal_watch signals(first_interrupt::stops);
        std::optional<output_claim> claim;
        if (int code = claimed(a.output, claim); code != exit_success) return code;
        photos::photo_movie_summary summary;
        // The output's name is passed without its folder part. Rows that were not given become 1
        // here, so --columns 24 alone makes a grid of 1 x 24.
        int code = make_picture_movie("convert", a.inputs, a.output, *claim,
                                      a.output.substr(base::folder_part(a.output).size()), a.rows == 0 ? 1 : a.rows,
                                      a.columns, a.pictures, &summary);
        // As in run_convert, a signal goes before the exit code: even a finished movie is
        // discarded and not placed.
        if (int signal = stop_signal()) {
            claim->discard();
            end_by_signal(signal);
        }
        // Another run's movie that appeared meanwhile is replaced only when replacing was agreed.
        if (code == exit_success) code = placed(*claim, answer.agreed);
        // Standard output gets its line only once the movie stands at its name, so a script never
        // reads of one that could not be placed.
        if (code == exit_success) std::printf("%s\n", closing_line(a.output, summary).c_str());
        return code;
    }
    // Refused rather than ignored, since nothing on the movie's path reads these options.
    if (picture_options_given(a.pictures))
        return usage("--codec, --quality, --size, --fit, --pan, --tilt and --initial are for pictures, not a movie");
    // Either two inputs without -o, or one input with it. Two inputs and -o together fall through
    // to the usage error, as it would be unclear which name to write.
    if (a.output.empty() && a.inputs.size() == 2) {
        a.temporary = a.inputs[0];
        a.output = a.inputs[1];
    } else if (!a.output.empty() && a.inputs.size() == 1) {
        a.temporary = a.inputs[0];
    } else {
        return usage("give one linear movie and the object movie to write, or pictures and -o");
    }
    // Checked here because CLI11 cannot require --rows for one kind of input only; for pictures it
    // may be left out.
    if (a.rows == 0) return usage("--rows is required for a movie");
    return run_convert(a);
}

}  // namespace

handler attach_convert(CLI::App& app) {
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The handler's copy of the shared pointer keeps them alive until then and
    // through the run.
    auto arguments = std::make_shared<convert_arguments>();
    app.add_option("inputs", arguments->inputs,
                   "a linear movie whose frames are the views, row by row, then the object movie to write (fewer "
                   "frames than views, a stopped capture's, are written with a warning, the views they lack shown as "
                   "missing, and more are refused); or picture files, or one folder of them, taken in the natural "
                   "order of their names")
        ->type_name("MOVIE | PICTURE... | FOLDER")
        ->required();
    app.add_option("-o,--output", arguments->output, "the object movie to write")->type_name("MOVIE");
    app.add_option("--rows", arguments->rows, "rows of the grid of views (for pictures, default 1)")
        ->check(CLI::PositiveNumber);
    app.add_option("--columns", arguments->columns, "columns of the grid of views")
        ->required()
        ->check(CLI::PositiveNumber);
    add_picture_options(app, arguments->pictures);
    app.add_flag("--force", arguments->force,
                 "replace the object movie when one is there (otherwise asked on a terminal, refused elsewhere)");
    app.add_flag("--allow-outside-references", arguments->allow_outside_references,
                 "read sample data that the movie's data references place outside its own folder (only for a "
                 "movie you trust: its output may carry any file you can read)");
    return [arguments] { return run(*arguments); };
}

}  // namespace gyrolume_cli
