// gyrolume capture: loads the plug-in module as the host does and runs its command on a model
// (or the default scene), answering its dialogs from the options, so that an object movie
// comes out of one command line.
#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "base/paths.h"
#include "boundary/dialog_texts.h"
#include "cli/batch_report.h"
#include "cli/capture_batch.h"
#include "cli/complaint.h"
#include "cli/existing_movie.h"
#include "cli/kept_views.h"
#include "cli/model_list.h"
#include "cli/capture_options.h"
#include "cli/capture_report.h"
#include "cli/capture_session.h"
#include "cli/claim_owner.h"
#include "cli/loading_progress.h"
#include "cli/output_checks.h"
#include "cli/output_claim.h"
#include "cli/signals.h"
#include "cli/subcommand.h"
#include "host/movie_output/codecs.h"
#include "host/render/ambient_occlusion.h"
#include "host/render/lighting_refinement.h"
#include "host/render/model_light.h"
#include "host/movie_output/contact_sheet.h"
#include "host/default_scene.h"
#include "host/dialog_answers.h"
#include "host/render/framing.h"
#include "host/model/model_reading.h"
#include "host/movie_output/movie_file_output.h"
#include "host/plugin_module.h"
#include "host/stand_in_host.h"
#include "host/terminal_progress.h"
#include "host/render/vector_math.h"
#include "host/render/worker_pool.h"
#include "quicktime/file.h"
#include "base/outside_text.h"
#include "win32/path_buffer.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

// Each answer names the kind of a dialog item, its label and the value as text. The method is
// given as an index, 1 for cross and 0 otherwise, also when there is no stereo.
std::vector<host::dialog_answer> dialog_answers(const capture_options& options) {
    auto on_off = [](bool value) { return std::string(value ? "on" : "off"); };
    char parallax[32];
    // Nine significant digits are enough to give back a 32-bit float exactly.
    std::snprintf(parallax, sizeof parallax, "%.9g", options.parallax);
    return {
        {host_item_int, divisions_across, std::to_string(options.columns)},
        {host_item_int, divisions_down, std::to_string(options.rows)},
        {host_item_bool, upper_hemisphere_only, on_off(options.upper_hemisphere)},
        {host_item_bool, light_moves, on_off(options.light_follows)},
        {host_item_bool, stereoscopic, on_off(!options.stereo.empty())},
        {host_item_choice, method_choices, options.stereo == "cross" ? "1" : "0"},
        {host_item_float, parallax_label, parallax},
    };
}

// Whether a frame shows anything but one colour: the background alone is an empty view.
bool shows_something(const host::image_buffer& frame) {
    // Each pixel is compared with the first. A frame without pixels never enters the loop, so
    // pixels[0] is not read and the answer is false.
    for (const host_pixel& p : frame.pixels)
        if (p.r != frame.pixels[0].r || p.g != frame.pixels[0].g || p.b != frame.pixels[0].b) return true;
    return false;
}

// The user's camera: as given, or framing the model from the front.
host::camera_view user_camera(const checked_capture& checked, const host::bounding_sphere& extent) {
    const float zoom = checked.options.zoom ? float(*checked.options.zoom) : 35.0f;
    host::camera_view user = host::front_camera(extent, zoom, checked.size);
    if (checked.target) {
        using host::operator+, host::operator-;
        // Must come before the target is overwritten, as it needs the old one. An eye at (0,-10,0)
        // looking at the origin moves to (1,-8,3) for the target (1,2,3), keeping direction and
        // distance.
        if (!checked.eye) user.eye = user.eye - user.target + *checked.target;  // the same view, moved
        user.target = *checked.target;
    }
    // An eye given alone still looks at the target that front_camera chose.
    if (checked.eye) user.eye = *checked.eye;
    return user;
}

// The stand-in host as the options set it up, with the movie output and the contact sheet
// reporting into outcome.
host::host_setup host_setup_for(const checked_capture& checked, const host::camera_view& user,
                                capture_outcome& outcome) {
    const capture_options& options = checked.options;
    host::host_setup setup;
    setup.preset_cameras = {user};
    if (checked.light) setup.towards_light = *checked.light;
    setup.image_size = checked.size;
    host::movie_output_settings movie;
    movie.encoding.codec = host::codec_named(options.codec)->codec;
    movie.encoding.jpeg_quality = options.quality;
    movie.encoders = options.encoders;
    movie.opening_frame = std::uint32_t(checked.opening_frame);
    if (std::shared_ptr<const kept_views> kept = outcome.kept) {
        movie.kept_sample = [kept](int index, std::vector<std::uint8_t>& sample) { return kept->sample(index, sample); };
        setup.frame_kept = [kept](int frame) { return frame < kept->count(); };
    }
    if (!options.sheet.empty()) {
        outcome.sheet = std::make_unique<host::contact_sheet>(checked.captured_rows(), options.columns,
                                                              checked.frame_width(), checked.size.height);
        movie.on_frame = [&outcome](int index, const host::image_buffer& frame) {
            outcome.sheet->add(index, frame);
        };
    }
    host::movie_sink_factory open_movie = host::movie_file_output(movie);
    setup.open_movie = [&outcome, open_movie](const std::string& path, std::int32_t w, std::int32_t h) {
        outcome.temporary_movie = path;
        return open_movie(path, w, h);
    };
    if (std::shared_ptr<camera_collector> cameras = outcome.cameras)
        setup.on_frame_camera = [cameras](const host::camera_view& camera, const std::vector<host::placed_mesh>& scene) {
            cameras->add(camera, scene);
        };
    setup.on_frame = [&outcome](const host::image_buffer& frame) {
        outcome.any_view_shown = outcome.any_view_shown || shows_something(frame);
    };
    const host::terminal_style style = host::detect_terminal_style(STDERR_FILENO);
    setup.make_progress_display = [style] { return std::make_unique<host::terminal_progress>(stderr, style); };
    setup.cancel_requested = [] { return cancel_requested(); };
    setup.abort_requested = [] { return stop_signal() != 0; };
    setup.windows.create = [](const std::string& title) -> void* {
        return win32_stand_in::create_window(title.c_str());
    };
    setup.windows.destroy = [](void* window) { win32_stand_in::destroy_window(static_cast<HWND>(window)); };
    setup.windows.text = [](void* window) { return win32_stand_in::window_text(static_cast<HWND>(window)); };
    const std::vector<host::dialog_answer> answers = dialog_answers(options);
    setup.answer_dialog =
        options.interactive ? host::ask_on_terminal(stdin, stderr, answers) : host::answer_with(answers);
    return setup;
}

// The worker threads the system refused, said once however many models are captured.
void say_refused_workers() {
    static bool said = false;
    const host::worker_pool& pool = host::worker_pool::shared();
    if (said || pool.refused_count() == 0) return;
    said = true;
    const int asked = pool.worker_count() + pool.refused_count();
    complain("capture", "%d of %d worker threads could not be started (%s); working on %s\n",
             pool.refused_count(), asked, pool.refusal().c_str(),
             pool.worker_count() == 0 ? "this thread alone"
                                      : ("the " + std::to_string(pool.worker_count()) + " started and this thread").c_str());
}

// The model read in its reader's process. A signal meanwhile stops the capture at once, as a
// signal would stop gyrolume itself: the reader stopped with it and the claimed output removed
// as the stack unwinds. `model` is the file read, `named` the path the user gave for it.
std::shared_ptr<host::triangle_mesh> read_model_file(const std::string& model, const std::string& named,
                                                     host::model_load_options loading) {
    loading.stopped = [] { return stop_signal() != 0; };
    std::shared_ptr<host::triangle_mesh> mesh;
    std::string failure;
    bool lost = false;
    try {
        mesh = host::read_model(model, loading);
    } catch (const host::model_reader_lost& error) {
        failure = error.what();
        lost = true;
    } catch (const host::model_error& error) {
        failure = error.what();
    }
    if (int signal = stop_signal()) {
        complain("capture", "stopped by %s while reading %s\n", signal_name(signal).c_str(),
                 base::terminal_safe(named).c_str());
        throw stopped_by_signal{signal};
    }
    // Named as the user named it: a link's target is the file read, the link what they gave.
    if (named != model && failure.rfind(model + ":", 0) == 0)
        failure = named + " (" + model + ")" + failure.substr(model.size());
    if (!mesh && lost) throw host::model_reader_lost(failure);
    if (!mesh) throw host::model_error(failure);
    return mesh;
}

// The file to read for a model named by a link: the file it leads to, wherever it is, since the
// link is the user's own choice; the files that model names keep the rule of its own folder.
std::string file_to_read(const std::string& model) {
    struct stat status;
    if (::lstat(model.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return model;
    auto real = quicktime::real_path(model);
    if (!real) {
        char target[4096] = {};
        const ssize_t length = ::readlink(model.c_str(), target, sizeof target - 1);
        throw host::model_error(model + " (a link to " + std::string(target, std::size_t(std::max<ssize_t>(length, 0))) +
                                "): " + real.failure().reason);
    }
    return *real;
}

// The views a stopped run of this very capture kept beside its movie, taken into this run's claim.
void take_up_kept_views(const checked_capture& checked, const capture_job& job, output_claim& claim,
                        capture_outcome& outcome) {
    outcome.settings = capture_settings(checked, job);
    if (outcome.settings.empty()) return;
    const std::string name = job.movie.substr(base::folder_part(job.movie).size());
    const std::string kept = claim.views_folder() + "/" + kept_views_file;
    const std::string from = take_kept_views(base::folder_of(job.movie), name, outcome.settings, kept);
    if (from.empty()) return;
    const int views = checked.captured_rows() * checked.options.columns;
    auto opened = kept_views::open(kept, checked.frame_width(), checked.size.height, views);
    if (!opened) {
        complain("capture", "%s held no views to take up, and is removed\n",
                 base::terminal_safe(from).c_str());
        return;
    }
    outcome.kept = std::make_shared<const kept_views>(std::move(*opened));
    // Views that showed nothing are never kept.
    outcome.any_view_shown = true;
    complain("capture", "taking up the %d views kept in %s; %d left to render\n",
             outcome.kept->count(), base::terminal_safe(from).c_str(), views - outcome.kept->count());
}

// A file at the movie's name that is the whole movie this capture would make.
bool already_captured(const checked_capture& checked, const capture_job& job, std::string& refusal) {
    refusal = whole_movie_refusal(job.movie, {checked.captured_rows(), checked.options.columns, checked.frame_width(),
                                              checked.size.height});
    return refusal.empty();
}

int capture(const checked_capture& checked, const capture_job& job, model_outcome& result) {
    const capture_options& options = checked.options;
    if (options.skip_existing && output_exists(job.movie)) {
        std::string refusal;
        if (!already_captured(checked, job, refusal))
            throw std::runtime_error(refusal + "; give --force to replace it");
        std::printf("%s: captured before, left as it is\n", base::terminal_safe(job.movie).c_str());
        result.skipped = result.movie = true;
        result.message = "captured before, left as it is";
        return exit_success;
    }
    const bool replace = check_capture_outputs(job, options.force);
    // Claimed before the model is read, which shows too that the folder takes files; a claim that
    // a killed capture left there goes first.
    remove_abandoned_claims_saying(base::folder_of(job.movie), "capture");
    output_claim claim(job.movie);
    const std::string answer = std::filesystem::absolute(claim.writing_path()).string();
    const std::string views = std::filesystem::absolute(claim.views_folder()).string();
    // Both paths the module writes: the object movie, and its temporary movie in the claim's views.
    const std::string temporary = views + answer.substr(answer.rfind('/'));
    for (const std::string& written : {answer, temporary})
        if (written.size() >= path_buffer_size)
            throw std::runtime_error(job.movie + ": the path the module writes would be " +
                                     std::to_string(written.size()) + " bytes, and the module takes at most " +
                                     std::to_string(path_buffer_size - 1) +
                                     ", as Windows does; capture into a folder nearer the root");
    host::model_load_options loading;
    loading.allow_outside_references = options.allow_outside_references;
    loading.warn = [](const std::string& warning) {
        complain("capture", "warning: %s\n", base::terminal_safe(warning).c_str());
    };
    std::shared_ptr<host::triangle_mesh> model;
    if (job.model.empty()) {
        model = host::make_default_scene();
    } else {
        loading_progress shown(stderr, host::detect_terminal_style(STDERR_FILENO), job.model);
        loading.progress = [&shown](float share) { shown.update(share); };
        model = read_model_file(file_to_read(job.model), job.model, loading);
    }
    host::plugin_module module(options.module.empty() ? host::default_module_path() : options.module);
    const host::bounding_sphere extent = host::bound(*model);
    const host::camera_view user = user_camera(checked, extent);
    if (std::string fault = host::framing_fault(extent, user, checked.size); !fault.empty())
        throw std::runtime_error("every view would be empty: " + fault);
    if (options.verbose) say_refused_workers();
    capture_outcome outcome;
    outcome.framing = host::describe_framing(extent, user);
    take_up_kept_views(checked, job, claim, outcome);
    if (!checked.stereo()) outcome.cameras = std::make_shared<camera_collector>(checked.size);
    {
        // Once for all views: the model does not change while the camera turns round it.
        const auto start = std::chrono::steady_clock::now();
        host::refine_for_lighting(*model);
        host::add_ambient_occlusion(*model);
        outcome.occlusion_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const host::host_setup setup = host_setup_for(checked, user, outcome);

    std::fprintf(stderr, "%s: %s\n", module.menu_name().c_str(),
                 job.model.empty() ? "the default scene" : base::terminal_safe(job.model).c_str());
    // A signal while the model was read back or framed.
    if (int signal = stop_signal()) {
        complain("capture", "stopped by %s before the first view\n", signal_name(signal).c_str());
        throw stopped_by_signal{signal};
    }
    {
        capture_session session(answer, views);
        host::stand_in_host host(setup);
        host.add_mesh(job.model.empty() ? "default scene" : job.model, model);
        auto start = std::chrono::steady_clock::now();
        const double model_light_before = host::model_light_seconds();
        try {
            module.run_command(host.scene());
        } catch (const host::aborted&) {
            result.views = host.statistics().frames;
            report_abort(stop_signal(), host.statistics().frames, outcome, claim, checked, job);
        }
        outcome.run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.model_light_seconds = host::model_light_seconds() - model_light_before;
        outcome.statistics = host.statistics();
    }
    result.views = outcome.statistics.frames;
    try {
        return report_capture(checked, job, outcome, claim, replace, result);
    } catch (const output_taken&) {
        // Another run of the same catalogue made it meanwhile: done, when it is whole.
        std::string refusal;
        if (!options.skip_existing || !already_captured(checked, job, refusal)) throw;
        claim.discard();
        std::printf("%s: captured meanwhile by another run, left as it is\n", base::terminal_safe(job.movie).c_str());
        result.skipped = result.movie = true;
        result.message = "captured meanwhile by another run, left as it is";
        return exit_success;
    }
}

// The most memory gyrolume and its model readers have held so far, in bytes.
std::uint64_t peak_memory() {
    struct rusage self = {}, children = {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return std::uint64_t(std::max(self.ru_maxrss, children.ru_maxrss)) * 1024;
}

// Whether a failure is the system's want of room, which another try may not meet.
bool disk_full(const std::string& failure) {
    for (const int error : {ENOSPC, EDQUOT})
        if (failure.find(std::strerror(error)) != std::string::npos) return true;
    return false;
}

// Captures one model, printing why it failed; answers the exit code, by class, and the outcome.
int capture_reporting(const checked_capture& checked, const capture_job& job, model_outcome& outcome) {
    const auto start = std::chrono::steady_clock::now();
    const auto finish = [&](int code) {
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.peak_memory = peak_memory();
        return code;
    };
    std::string& failure = outcome.message;
    int code = exit_failure;
    try {
        return finish(capture(checked, job, outcome));
    } catch (const usage_error& error) {
        failure = error.what();
        complain("capture", "%s\n", base::terminal_safe(failure).c_str());
        return finish(exit_usage);
    } catch (const host::model_reader_lost& error) {
        failure = error.what();
        code = exit_retry;
    } catch (const output_taken& error) {
        failure = error.what();
        code = exit_retry;
    } catch (const std::exception& error) {
        failure = error.what();
        if (disk_full(failure)) code = exit_retry;
    } catch (const char* error) {  // the module's own kind of exception
        failure = std::string("the module failed: ") + error;
    }
    // The files of the claim by its path, not by its open folder.
    failure = output_claim::named_as_claimed(failure);
    // Each message names the model, also in a log of one capture.
    if (!job.model.empty() && failure.rfind(job.model, 0) != 0 && failure.rfind(job.movie, 0) != 0)
        failure = job.model + ": " + failure;
    complain("capture", "%s\n", base::terminal_safe(failure).c_str());
    return finish(code);
}

// A folder named with a final slash is made when it is missing, with any folders above it;
// answers why it cannot be.
std::string make_named_folder(const std::string& path) {
    struct stat status;
    // Answers "" when there is nothing to do: no final slash, or a folder already there. stat
    // follows links, so a link to a folder counts as one.
    if (path.empty() || path.back() != '/' || (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) return {};
    std::error_code failure;
    // Only the error code is consulted, since create_directories also returns false when it made
    // nothing new, which is no failure.
    std::filesystem::create_directories(path, failure);
    return failure ? "cannot make the folder: " + failure.message() : std::string();
}

// The models of a --models-from list that the model library reads, in order; the others (the
// files a model names, textures, notes) are said once and left out.
std::vector<std::string> listed_models(const std::string& list) {
    std::vector<std::string> paths;
    if (list == "-") {
        paths = read_model_list(std::cin);
        if (std::cin.bad()) throw usage_error("--models-from -: cannot read the standard input");
    } else {
        std::ifstream in(list);
        if (!in) throw usage_error("--models-from " + list + ": cannot read it: " + std::strerror(errno));
        paths = read_model_list(in);
        if (in.bad()) throw usage_error("--models-from " + list + ": cannot read it: " + std::strerror(errno));
    }
    std::vector<std::string> extensions;
    try {
        extensions = host::model_extensions_from_reader();
    } catch (const host::model_error& error) {
        throw std::runtime_error(std::string("--models-from ") + list + ": " + error.what());
    }
    std::vector<std::string> models, others;
    for (const std::string& path : paths) (has_model_extension(path, extensions) ? models : others).push_back(path);
    if (!others.empty()) {
        std::string named;
        for (std::size_t i = 0; i < others.size() && i < 3; ++i) named += (i ? ", " : "") + others[i];
        complain("capture", "%zu files of the list are of no format the model library reads, and "
                 "are left out: %s%s\n", others.size(), base::terminal_safe(named).c_str(),
                 others.size() > 3 ? ", ..." : "");
    }
    if (models.empty()) throw usage_error("--models-from " + list + ": lists no model file");
    return models;
}

int capture_everything(capture_options options, std::vector<model_outcome>& outcomes, report_destination& report) {
    checked_capture checked;
    try {
        if (options.skip_existing && options.force)
            throw usage_error("--skip-existing and --force: a movie already there is either left or replaced");
        if (!options.models_from.empty()) {
            std::vector<std::string> listed = listed_models(options.models_from);
            options.models.insert(options.models.end(), listed.begin(), listed.end());
        }
        checked = check_capture_options(options);
    } catch (const usage_error& error) {
        complain("capture", "%s\n", base::terminal_safe(error.what()).c_str());
        return int(exit_usage);
    }
    if (!options.report.empty())
        if (std::string failure = report.open(options.report); !failure.empty()) {
            complain("capture", "--report %s\n", base::terminal_safe(failure).c_str());
            return int(exit_failure);
        }
    if (checked.batch)
        for (const auto& [option, folder] : {std::pair{"-o", options.output}, std::pair{"--sheet", options.sheet}})
            if (std::string failure = make_named_folder(folder); !failure.empty()) {
                complain("capture", "%s %s: %s\n", option, base::terminal_safe(folder).c_str(),
                         failure.c_str());
                return int(exit_failure);
            }
    if (!options.shard.empty())
        complain("capture", "shard %zu of %zu: %zu of the %zu models\n", checked.part.index,
                 checked.part.count, checked.jobs.size(), checked.listed);
    return run_batch(
        checked.jobs, [&](const capture_job& job, model_outcome& outcome) { return capture_reporting(checked, job, outcome); },
        [] { return cancel_requested(); }, outcomes);
}

// The report, when asked for; a report that cannot be written fails the run.
int with_report(const report_destination& report, const std::vector<model_outcome>& outcomes, int code, int signal) {
    if (!report.wanted()) return code;
    if (std::string failure = report.write(outcomes, signal); !failure.empty()) {
        complain("capture", "%s\n", base::terminal_safe(failure).c_str());
        return code == exit_success ? int(exit_failure) : code;
    }
    return code;
}

int capture_all(const capture_options& options) {
    // From the first moment to the last: no signal finds the default action while files of the
    // run are about.
    signal_watch signals(first_interrupt::stops);
    std::vector<model_outcome> outcomes;
    report_destination report;
    int code = exit_failure;
    try {
        code = capture_everything(options, outcomes, report);
    } catch (const stopped_by_signal& stopped) {
        with_report(report, outcomes, code, stopped.signal);
        end_by_signal(stopped.signal);
    }
    code = with_report(report, outcomes, code, stop_signal());
    // A stop noted where nothing was left to stop.
    if (int signal = stop_signal()) end_by_signal(signal);
    return code;
}

}  // namespace

// The parser writes into the options after this function has returned. The handler shares their
// ownership, so it must be kept at least until parsing is over.
handler attach_capture(CLI::App& app) {
    auto options = std::make_shared<capture_options>();
    declare_capture_options(app, *options);
    return [options] { return capture_all(*options); };
}

}  // namespace gyrolume_cli
