// gyrolume capture: loads the plug-in module as the host does and runs its command on a model
// (or the default scene), answering its dialogs from the options, so that an object movie
// comes out of one command line.
#include <CLI/CLI.hpp>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "boundary/dialog_texts.h"
#include "cli/capture_batch.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "cli/subcommand.h"
#include "host/movie_output/contact_sheet.h"
#include "host/default_scene.h"
#include "host/dialog_answers.h"
#include "host/render/framing.h"
#include "host/model/model_loader.h"
#include "host/movie_output/movie_file_output.h"
#include "host/plugin_module.h"
#include "host/stand_in_host.h"
#include "host/terminal_progress.h"
#include "host/render/vector_math.h"
#include "quicktime/file.h"
#include "quicktime/partial_file.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

// Beyond these a capture is a mistake rather than a wish.
constexpr int max_grid_side = 1000;
constexpr int max_frame_side = 8192;
constexpr long long max_frame_pixels = 4096LL * 4096;

struct capture_options {
    std::vector<std::string> models;  // none: the default scene
    std::string model;                // the one being captured
    std::string output;
    int columns = 24, rows = 13;
    bool upper_hemisphere = false, light_follows = false;
    std::string stereo;  // "", "parallel" or "cross"
    double parallax = 4;
    std::string size = "320x240";
    std::string eye, target, light;
    std::optional<double> zoom;
    std::string sheet;
    bool force = false, interactive = false, timing = false;
    std::string module;
    std::string codec = "jpeg";
    int quality = 90;
    int encoders = 0;
    bool allow_outside_references = false, discard_on_abort = false;
};

struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool parse_vector(const std::string& text, vec3& out) {
    float x, y, z;
    char tail;
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &x, &y, &z, &tail) != 3) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    out = {x, y, z};
    return true;
}

vec3 vector_option(const std::string& name, const std::string& text) {
    vec3 value;
    if (!parse_vector(text, value)) throw usage_error(name + " " + text + ": expected three numbers X,Y,Z");
    return value;
}

host_image_size size_option(const std::string& text, bool stereo) {
    int width = 0, height = 0;
    char tail;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2)
        throw usage_error("--size " + text + ": expected WIDTHxHEIGHT, such as 320x240");
    if (width < 1 || height < 1) throw usage_error("--size " + text + ": width and height must be at least 1");
    long long frame_width = stereo ? 2LL * width : width;
    if (frame_width > max_frame_side || height > max_frame_side || frame_width * height > max_frame_pixels)
        throw usage_error("--size " + text + ": a frame" + (stereo ? " (both eyes side by side)" : "") +
                          " may be at most " + std::to_string(max_frame_side) + " pixels a side and " +
                          std::to_string(max_frame_pixels) + " pixels in all");
    return {width, height};
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The save dialog adds the default extension to a name without one; so does this.
std::string with_extension(const std::string& path) {
    std::size_t name = path.rfind('/') + 1;
    return path.find('.', name) == std::string::npos ? path + ".mov" : path;
}

bool on_terminal() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

// An output file may be written when its folder exists and it is new, or may be replaced.
void check_output(const std::string& option, const std::string& path, bool force) {
    std::string folder = quicktime::folder_of(path);
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw std::runtime_error(path + ": the folder " + folder + " does not exist");
    if (path.back() == '/') throw usage_error(option + " " + path + ": names a folder, not a file");
    if (std::string refusal = output_refusal(path); !refusal.empty()) throw std::runtime_error(refusal);
    if (!exists(path) || force) return;
    if (on_terminal() && host::ask_yes_no(stdin, stderr, path + " exists. Replace it?")) return;
    throw std::runtime_error(path + ": exists; give --force to replace it");
}

std::vector<host::dialog_answer> dialog_answers(const capture_options& options) {
    auto on_off = [](bool value) { return std::string(value ? "on" : "off"); };
    char parallax[32];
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
    for (const host_pixel& p : frame.pixels)
        if (p.r != frame.pixels[0].r || p.g != frame.pixels[0].g || p.b != frame.pixels[0].b) return true;
    return false;
}

// A temporary folder of this run, where the module's temporary movie goes.
class run_folder {
public:
    run_folder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/gyrolume-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error(pattern + ": cannot make a temporary folder");
        path_ = pattern;
        const char* old = std::getenv("TMPDIR");
        if (old) saved_ = old;
        had_ = old != nullptr;
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~run_folder() {
        if (had_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string& path() const { return path_; }
    // Removes empty files left in the folder, and the folder when nothing else is in it.
    bool remove_if_empty() const {
        if (DIR* folder = opendir(path_.c_str())) {
            while (dirent* entry = readdir(folder)) {
                std::string file = path_ + "/" + entry->d_name;
                struct stat status;
                if (entry->d_name[0] != '.' && stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_size == 0)
                    unlink(file.c_str());
            }
            closedir(folder);
        }
        return rmdir(path_.c_str()) == 0;
    }

private:
    std::string path_, saved_;
    bool had_ = false;
};

// The options checked: the size of one view, and the output path as the save dialog gives it.
struct checked_options {
    host_image_size size;
    std::string output;
};

checked_options check_options(const capture_options& options) {
    const bool stereo = !options.stereo.empty();
    if (options.columns < 1 || options.columns > max_grid_side || options.rows < 1 || options.rows > max_grid_side)
        throw usage_error("--columns and --rows must be 1 to " + std::to_string(max_grid_side));
    if (!(options.parallax >= 0 && options.parallax <= 90)) throw usage_error("--parallax must be 0 to 90 degrees");
    if (options.zoom && !(*options.zoom > 0 && std::isfinite(*options.zoom)))
        throw usage_error("--zoom must be a positive number");
    if (options.quality < 1 || options.quality > 100) throw usage_error("--quality must be 1 to 100");
    if (options.encoders < 0 || options.encoders > 256) throw usage_error("--encoders must be 0 to 256");
    if (options.interactive && !on_terminal()) throw usage_error("--interactive needs a terminal");
    checked_options checked{size_option(options.size, stereo), with_extension(options.output)};
    std::vector<named_file> outputs = {{"-o", checked.output}};
    if (!options.sheet.empty()) outputs.push_back({"--sheet", options.sheet});
    if (std::string clash = clashing_files(outputs, {{"the model", options.model}}); !clash.empty())
        throw usage_error(clash);
    check_output("-o", checked.output, options.force);
    if (!options.sheet.empty()) check_output("--sheet", options.sheet, options.force);
    return checked;
}

int captured_rows(const capture_options& options) {
    return options.upper_hemisphere ? (options.rows + 1) / 2 : options.rows;
}

// The user's camera: as given, or framing the model from the front.
host::camera_view user_camera(const capture_options& options, const host::bounding_sphere& extent,
                              host_image_size size) {
    const float zoom = options.zoom ? float(*options.zoom) : 35.0f;
    host::camera_view user = host::front_camera(extent, zoom, size);
    if (!options.target.empty()) {
        vec3 target = vector_option("--target", options.target);
        using host::operator+, host::operator-;
        if (options.eye.empty()) user.eye = user.eye - user.target + target;  // the same view, moved
        user.target = target;
    }
    if (!options.eye.empty()) user.eye = vector_option("--eye", options.eye);
    return user;
}

// What the run leaves for the report: the temporary movie's path (empty when the module never
// opened one), the contact sheet, whether any view showed something, and the host's figures.
struct capture_outcome {
    std::string temporary_movie;
    std::unique_ptr<host::contact_sheet> sheet;
    bool any_view_shown = false;
    std::string framing;  // the model's size and the camera's distance, in words
    host::host_statistics statistics;
    double run_seconds = 0;
};

// The stand-in host as the options set it up, with the movie output and the contact sheet
// reporting into outcome.
host::host_setup host_setup_for(const capture_options& options, const checked_options& checked,
                                const host::camera_view& user, capture_outcome& outcome) {
    const bool stereo = !options.stereo.empty();
    host::host_setup setup;
    setup.preset_cameras = {user};
    if (!options.light.empty()) setup.towards_light = vector_option("--light", options.light);
    setup.image_size = checked.size;
    host::movie_output_settings movie;
    movie.encoding.codec = options.codec == "png" ? host::frame_codec::png : host::frame_codec::jpeg;
    movie.encoding.jpeg_quality = options.quality;
    movie.encoders = options.encoders;
    if (!options.sheet.empty()) {
        const int frame_width = stereo ? 2 * checked.size.width : checked.size.width;
        outcome.sheet = std::make_unique<host::contact_sheet>(captured_rows(options), options.columns, frame_width,
                                                              checked.size.height);
        movie.on_frame = [&outcome](int index, const host::image_buffer& frame) {
            outcome.sheet->add(index, frame);
        };
    }
    host::movie_sink_factory open_movie = host::movie_file_output(movie);
    setup.open_movie = [&outcome, open_movie](const std::string& path, std::int32_t w, std::int32_t h) {
        outcome.temporary_movie = path;
        return open_movie(path, w, h);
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

// While the module runs: its save dialog answered with the output, the signals watched (the
// first Ctrl-C cancels; SIGTERM, SIGHUP or a second Ctrl-C stop), and its temporary movie in a
// folder of this run. Leaving, on every path, puts the save dialog and the signals back and
// removes the folder when nothing is kept in it.
class capture_session {
public:
    explicit capture_session(const std::string& output) : signals_(first_interrupt::cancels) {
        // In full: the dialog takes a relative name as one in the folder it last saved into, as
        // Windows does, and a batch saves into it more than once.
        const std::string path = std::filesystem::absolute(output).string();
        win32_stand_in::set_save_dialog_handler([path](const win32_stand_in::save_dialog_request&) {
            win32_stand_in::save_dialog_answer answer;
            answer.result = win32_stand_in::save_dialog_answer::outcome::chosen;
            answer.path = path;
            answer.replace_existing = true;  // settled by check_output
            return answer;
        });
    }
    ~capture_session() {
        win32_stand_in::set_save_dialog_handler(nullptr);
        folder_.remove_if_empty();
    }
    capture_session(const capture_session&) = delete;
    capture_session& operator=(const capture_session&) = delete;
    const run_folder& folder() const { return folder_; }

private:
    signal_watch signals_;
    run_folder folder_;
};

// SIGTERM, SIGHUP or a second Ctrl-C: the host has completed the temporary movie and nothing
// was converted. Says where the views are (or removes them), then ends by the signal.
[[noreturn]] void report_abort(int signal, int frames, const std::string& temporary_movie, const run_folder& folder,
                               bool discard) {
    if (discard || temporary_movie.empty()) {
        if (!temporary_movie.empty()) quicktime::remove_file(temporary_movie);
        folder.remove_if_empty();
        std::fprintf(stderr, "gyrolume capture: stopped by %s; nothing was converted, and the %d views were discarded\n",
                     signal_name(signal).c_str(), frames);
    } else {
        std::fprintf(stderr,
                     "gyrolume capture: stopped by %s; nothing was converted; the %d views rendered are kept, "
                     "playable, in %s\n",
                     signal_name(signal).c_str(), frames, temporary_movie.c_str());
    }
    end_by_signal(signal);
}

// Says how the capture ended; throws when it made no object movie (declined, or failed with the
// views kept).
int report(const capture_options& options, const checked_options& checked, const capture_outcome& outcome) {
    const int frames = outcome.statistics.frames;
    if (outcome.temporary_movie.empty()) {
        throw std::runtime_error("capture declined: nothing was written");
    }
    // The module deletes its temporary movie only once the object movie is made.
    if (exists(outcome.temporary_movie) || !exists(checked.output)) {
        // The module tells no one why; a file made where the movie should go shows the system's cause.
        if (auto probe = quicktime::partial_file::create(checked.output); !probe)
            std::fprintf(stderr, "gyrolume capture: %s\n", quicktime::describe(probe.failure()).c_str());
        throw std::runtime_error(checked.output + ": the object movie could not be written; the " +
                                 std::to_string(frames) + " rendered views are kept in " + outcome.temporary_movie);
    }
    // The conversion was under way when the signal came: the object movie is whole.
    if (int signal = stop_signal()) {
        std::fprintf(stderr, "gyrolume capture: %s came while the object movie was written; %s is complete\n",
                     signal_name(signal).c_str(), checked.output.c_str());
        end_by_signal(signal);
    }
    if (frames > 0 && !outcome.any_view_shown) {
        quicktime::remove_file(checked.output);
        throw std::runtime_error("every view was empty, so no object movie was kept: " + outcome.framing +
                                 ", and nothing of it came in front of the camera");
    }
    if (outcome.sheet) outcome.sheet->write(options.sheet);
    const bool stereo = !options.stereo.empty();
    const int rows = captured_rows(options);
    if (cancel_requested())
        std::printf("cancelled: %s holds the %d views rendered of %d x %d\n", checked.output.c_str(), frames, rows,
                    options.columns);
    else
        std::printf("%s: %d rows x %d columns of %dx%d%s\n", checked.output.c_str(), rows, options.columns,
                    stereo ? 2 * checked.size.width : checked.size.width, checked.size.height,
                    stereo ? " stereo pairs" : "");
    if (outcome.sheet) std::printf("%s: contact sheet\n", options.sheet.c_str());
    if (options.timing) {
        // What is neither rendering nor movie output is the module's own work, with the
        // host calls it makes (the dialogs, the rig, the stereo pixel copy, the conversion).
        const host::host_statistics& statistics = outcome.statistics;
        const double seconds = outcome.run_seconds;
        double module_seconds = seconds - statistics.render_seconds - statistics.movie_seconds;
        std::printf("timing: %d views in %.3f s (%.1f views/s), %d renders; rendering %.3f s, module %.3f s, "
                    "movie output %.3f s\n",
                    frames, seconds, seconds > 0 ? frames / seconds : 0.0, statistics.renders,
                    statistics.render_seconds, module_seconds, statistics.movie_seconds);
    }
    return exit_success;
}

int capture(const capture_options& options) {
    const checked_options checked = check_options(options);
    host::model_load_options loading;
    loading.allow_outside_references = options.allow_outside_references;
    loading.warn = [](const std::string& warning) {
        std::fprintf(stderr, "gyrolume capture: warning: %s\n", warning.c_str());
    };
    std::shared_ptr<host::triangle_mesh> model =
        options.model.empty() ? host::make_default_scene() : host::load_model(options.model, loading);
    host::plugin_module module(options.module.empty() ? host::default_module_path() : options.module);
    const host::bounding_sphere extent = host::bound(*model);
    const host::camera_view user = user_camera(options, extent, checked.size);
    if (std::string fault = host::framing_fault(extent, user, checked.size); !fault.empty())
        throw std::runtime_error("every view would be empty: " + fault);
    capture_outcome outcome;
    outcome.framing = host::describe_framing(extent, user);
    const host::host_setup setup = host_setup_for(options, checked, user, outcome);
    win32_stand_in::set_beep_handler([](unsigned) {});

    std::fprintf(stderr, "%s: %s\n", module.menu_name().c_str(),
                 options.model.empty() ? "the default scene" : options.model.c_str());
    {
        capture_session session(checked.output);
        host::stand_in_host host(setup);
        host.add_mesh(options.model.empty() ? "default scene" : options.model, model);
        auto start = std::chrono::steady_clock::now();
        try {
            module.run_command(host.scene());
        } catch (const host::aborted&) {
            report_abort(stop_signal(), host.statistics().frames, outcome.temporary_movie, session.folder(),
                         options.discard_on_abort);
        }
        outcome.run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.statistics = host.statistics();
    }
    return report(options, checked, outcome);
}

// Captures one model, printing why it failed; answers the exit code and the reason.
int capture_reporting(const capture_options& options, std::string& failure) {
    try {
        return capture(options);
    } catch (const usage_error& error) {
        failure = error.what();
        std::fprintf(stderr, "gyrolume capture: %s\n", failure.c_str());
        return int(exit_usage);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (const char* error) {  // the module's own kind of exception
        failure = std::string("the module failed: ") + error;
    }
    std::fprintf(stderr, "gyrolume capture: %s\n", failure.c_str());
    return int(exit_failure);
}

// One model into the movie -o names, or each of several into the folder -o names.
int capture_all(const capture_options& options) {
    if (!names_folder(options.output) && options.models.size() <= 1) {
        capture_options one = options;
        if (!options.models.empty()) one.model = options.models.front();
        std::string failure;
        return capture_reporting(one, failure);
    }
    try {
        if (options.models.empty()) throw usage_error("-o " + options.output + ": names a folder, not a file");
        if (!names_folder(options.output))
            throw usage_error("-o " + options.output + ": several models are captured into a folder, such as " +
                              options.output + "/");
        const bool sheet_file = !options.sheet.empty() && !names_folder(options.sheet);
        if (sheet_file && options.models.size() > 1)
            throw usage_error("--sheet " + options.sheet + ": several models' sheets go into a folder, such as " +
                              options.sheet + "/");
        std::vector<capture_job> jobs = plan_batch(options.models, options.output, sheet_file ? "" : options.sheet);
        if (sheet_file) jobs.front().sheet = options.sheet;
        return run_batch(
            jobs,
            [&](const capture_job& job, std::string& why) {
                capture_options one = options;
                one.model = job.model;
                one.output = job.movie;
                one.sheet = job.sheet;
                return capture_reporting(one, why);
            },
            [] { return cancel_requested(); });
    } catch (const std::runtime_error& error) {  // usage_error and batch_usage_error
        std::fprintf(stderr, "gyrolume capture: %s\n", error.what());
        return int(exit_usage);
    }
}

handler attach(CLI::App& app) {
    auto options = std::make_shared<capture_options>();
    app.add_option("MODEL", options->models,
                   "model files (OBJ, PLY, STL, glTF, COLLADA, FBX, ...), captured one after another; none: the default scene")
        ->type_name("MODEL");
    app.add_option("-o,--output", options->output,
                   "object movie to write (.mov added when there is no extension), or the folder that gets NAME.mov for "
                   "each model NAME.*")
        ->type_name("MOVIE")
        ->required();
    app.add_option("--columns", options->columns, "views around the object")->capture_default_str();
    app.add_option("--rows", options->rows, "rows from the top view to the bottom view")->capture_default_str();
    app.add_flag("--upper-hemisphere", options->upper_hemisphere, "capture only the rows from the top to the side");
    app.add_flag("--light-follows", options->light_follows, "turn the distant light with the camera");
    app.add_option("--stereo", options->stereo, "side-by-side stereo pairs for parallel or cross viewing")
        ->check(CLI::IsMember({"parallel", "cross"}));
    app.add_option("--parallax", options->parallax, "angle between the eyes of a stereo pair, degrees")->capture_default_str();
    app.add_option("--size", options->size, "size of one view")->type_name("WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--eye", options->eye, "the user's camera eye (default: in front of the model)")->type_name("X,Y,Z");
    app.add_option("--target", options->target, "the point the camera looks at and the orbit turns about")
        ->type_name("X,Y,Z");
    app.add_option("--zoom", options->zoom, "focal length in millimetres of a 35 mm camera (default 35)");
    app.add_option("--light", options->light, "direction towards the distant light")->type_name("X,Y,Z");
    app.add_option("--sheet", options->sheet,
                   "also write every view on one PNG contact sheet; with a folder for -o, the folder that gets NAME.png")
        ->type_name("PNG");
    app.add_flag("--force", options->force, "replace existing output files (otherwise asked on a terminal, refused elsewhere)");
    app.add_flag("--interactive", options->interactive, "ask the dialog's items on the terminal");
    app.add_option("--module", options->module, "plug-in module to load (default: the Gyrolume10.so installed with gyrolume)")
        ->type_name("MODULE");
    app.add_option("--codec", options->codec, "frame encoding of the movie")
        ->check(CLI::IsMember({"jpeg", "png"}))
        ->capture_default_str();
    app.add_option("--quality", options->quality, "JPEG quality, 1 to 100")->capture_default_str();
    app.add_option("--encoders", options->encoders, "frames encoded at once (0: one per usable processor but one)")
        ->capture_default_str();
    app.add_flag("--timing", options->timing, "say where the time went: rendering, the module, the movie output");
    app.add_flag("--allow-outside-references", options->allow_outside_references,
                 "read files the model names outside its own folder (only for a model you trust)");
    app.add_flag("--discard-on-abort", options->discard_on_abort,
                 "on SIGTERM, SIGHUP or a second Ctrl-C, remove the views rendered so far rather than keep them");
    return [options] { return capture_all(*options); };
}

}  // namespace

handler attach_capture(CLI::App& app) { return attach(app); }

}  // namespace gyrolume_cli
