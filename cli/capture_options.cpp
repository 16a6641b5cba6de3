/*
 * Turns a capture command line into one checked value with a list of jobs, and tests each job's
 * output paths. declare_capture_options binds the options to fields that the parser fills in;
 * check_capture_options then reads the ones kept as text, checks the ranges and plans which model
 * goes into which movie and sheet. check_capture_outputs works on one planned job at a time and
 * may ask before a file is replaced. A wrong command line ends in a usage_error and an unusable
 * output in a plain std::runtime_error, so callers can tell the two apart.
 */
#include "cli/capture_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

#include "cli/output_checks.h"
#include "host/movie_output/codecs.h"
#include "qtvr/object_view.h"

namespace gyrolume_cli {

namespace {

// Beyond these a capture is a mistake rather than a wish.
constexpr int max_grid_side = 1000;
// Applies to the whole frame, so a stereo pair counts both eyes: views 4097 wide make a frame of
// 8194 and are refused.
constexpr int max_frame_side = 8192;
// A second limit for frames whose sides both pass: 8000x8000 is within 8192 a side but has
// 64000000 pixels, above 16777216.
constexpr long long max_frame_pixels = 4096LL * 4096;

// An empty text means the option was not given and yields nullopt, which callers can tell from a
// given 0,0,0.
std::optional<vec3> vector_option(const std::string& name, const std::string& text) {
    if (text.empty()) return std::nullopt;
    float x, y, z;
    char tail;
    // The %c catches anything left after the third number: 1,2,3 converts 3 items, 1,2 converts 2
    // and 1,2,3,4 converts 4, so just the first passes. The count is tested first because x, y and
    // z are not all set until it is 3. %f also accepts inf and nan, hence the finite tests.
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &x, &y, &z, &tail) != 3 || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(z))
        throw usage_error(name + " " + text + ": expected three numbers X,Y,Z");
    return vec3{x, y, z};
}

// Returns the size of one view, although the limits are measured on the frame, which is twice as
// wide in stereo.
host_image_size size_option(const std::string& text, bool stereo) {
    int width = 0, height = 0;
    char tail;
    // %d reads decimal digits, so 0x240 is a width of 0 and a height of 240 rather than a
    // hexadecimal number; it parses, and the next check refuses it.
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2)
        throw usage_error("--size " + text + ": expected WIDTHxHEIGHT, such as 320x240");
    if (width < 1 || height < 1) throw usage_error("--size " + text + ": width and height must be at least 1");
    // 2LL widens the product before it is made: a width near the top of int would overflow if
    // doubled as an int.
    long long frame_width = stereo ? 2LL * width : width;
    // The sides are tested first, so the product is at most 8192 * 8192 by the time it is
    // computed.
    if (frame_width > max_frame_side || height > max_frame_side || frame_width * height > max_frame_pixels)
        throw usage_error("--size " + text + ": a frame" + (stereo ? " (both eyes side by side)" : "") +
                          " may be at most " + std::to_string(max_frame_side) + " pixels a side and " +
                          std::to_string(max_frame_pixels) + " pixels in all");
    return {width, height};
}

// The view the movie opens at: the one whose camera is nearest the pan and tilt asked (the front
// at eye level unless asked otherwise). The camera's own angles, not the object-movie record's:
// the module's orbit starts straight above and tilts by 180 / (rows as entered - 1) a row, while
// its record spans 90 down to -20 whatever the rows.
int opening_frame(const capture_options& options, int captured_rows) {
    float pan = 0, tilt = 0;
    char tail;
    // The tilt range is negated so that nan, which fails both comparisons, is refused. The pan
    // only has to be finite, since a pan such as -15 wraps round to 345.
    if (!options.initial.empty() &&
        (std::sscanf(options.initial.c_str(), "%f,%f%c", &pan, &tilt, &tail) != 2 || !std::isfinite(pan) ||
         !(tilt >= -90 && tilt <= 90)))
        throw usage_error("--initial " + options.initial + ": give PAN,TILT in degrees, the tilt from -90 to 90");
    qtvr::grid_angles orbit;
    orbit.columns = options.columns;
    orbit.rows = captured_rows;
    orbit.start_pan = 0;
    orbit.end_pan = 360;
    orbit.start_tilt = 90;
    // The step comes from the rows as entered, the last row from those captured. All 13 of 13 rows
    // give 90 - 180 * 12 / 12 = -90; the upper 7 of 13 give 90 - 180 * 6 / 12 = 0. More than one
    // captured row means more than one was entered, so the guard also keeps the divisor from being
    // 0.
    orbit.end_tilt = captured_rows > 1 ? 90 - 180.0 * (captured_rows - 1) / (options.rows - 1) : 90;
    orbit.initial_pan = pan;
    orbit.initial_tilt = tilt;
    const qtvr::grid_view view = qtvr::initial_view(orbit).value_or(qtvr::grid_view{});
    // Views are counted row by row from the top: with 24 columns, row 12 and column 23 give 12 *
    // 24 + 23 = 311.
    return view.row * options.columns + view.column;
}

// One model into the movie -o names, or each of several into the folder -o names.
std::vector<capture_job> plan_jobs(const capture_options& options, bool& batch) {
    // A model list makes a batch even when it yields a single model, so what -o must be does not
    // depend on the list's length.
    batch = names_folder(options.output) || options.models.size() > 1 || !options.models_from.empty();
    if (!batch) {
        return {{options.models.empty() ? "" : options.models.front(), with_extension(options.output), options.sheet}};
    }
    // A list that yielded no model ends here too, not only a folder given without models.
    if (options.models.empty()) throw usage_error("-o " + options.output + ": names a folder, not a file");
    if (!names_folder(options.output))
        throw usage_error("-o " + options.output + ": several models are captured into a folder, such as " +
                          options.output + "/");
    // A sheet folder is handed to plan_batch, which names a sheet for each model; a sheet file is
    // held back and given to the one job below.
    const bool sheet_file = !options.sheet.empty() && !names_folder(options.sheet);
    if (sheet_file && options.models.size() > 1)
        throw usage_error("--sheet " + options.sheet + ": several models' sheets go into a folder, such as " +
                          options.sheet + "/");
    try {
        std::vector<capture_job> jobs = plan_batch(options.models, options.output, sheet_file ? "" : options.sheet);
        // Several models with a sheet file were refused above, so the first job is the only one.
        if (sheet_file) jobs.front().sheet = options.sheet;
        return jobs;
    } catch (const batch_usage_error& error) {
        // The type is changed so that a clash found while planning, such as two models that would
        // share a movie, reaches the caller like the other command line mistakes.
        throw usage_error(error.what());
    }
}

}  // namespace

// The order matters: the grid limits come before opening_frame, which divides by the rows less one
// and multiplies by the columns. The first problem throws, so a command line with several mistakes
// reports one of them.
checked_capture check_capture_options(const capture_options& options, const environment_lookup& environment) {
    checked_capture checked;
    // Copied first because stereo() and captured_rows(), called below, read checked.options.
    checked.options = options;
    // The parser only demands that -o is present; an empty name gets past it and stops here.
    if (options.output.empty()) throw usage_error("-o needs a movie's name");
    for (const std::string& model : options.models)
        if (model.empty()) throw usage_error("a model argument is empty: it names no file");
    if (options.columns < 1 || options.columns > max_grid_side || options.rows < 1 || options.rows > max_grid_side)
        throw usage_error("--columns and --rows must be 1 to " + std::to_string(max_grid_side));
    if (!(options.parallax >= 0 && options.parallax <= 90)) throw usage_error("--parallax must be 0 to 90 degrees");
    // An option not given stays unset and passes. nan fails the > 0 test, and isfinite stops inf,
    // which would pass it.
    if (options.zoom && !(*options.zoom > 0 && std::isfinite(*options.zoom)))
        throw usage_error("--zoom must be a positive number");
    if (options.quality < 1 || options.quality > 100) throw usage_error("--quality must be 1 to 100");
    if (options.encoders < 0 || options.encoders > 256) throw usage_error("--encoders must be 0 to 256");
    if (options.interactive && !on_terminal()) throw usage_error("--interactive needs a terminal");
    checked.size = size_option(options.size, checked.stereo());
    checked.eye = vector_option("--eye", options.eye);
    checked.target = vector_option("--target", options.target);
    checked.light = vector_option("--light", options.light);
    checked.opening_frame = opening_frame(options, checked.captured_rows());
    // No direction at all would light nothing and cast no shadow.
    if (checked.light && checked.light->x == 0 && checked.light->y == 0 && checked.light->z == 0)
        throw usage_error("--light " + options.light + ": a direction cannot be zero");
    if (!options.shard.empty() && options.models_from.empty())
        throw usage_error("--shard " + options.shard + ": shares a list of models; give it with --models-from");
    // The auto forms take their numbers from environment, a parameter so that a caller can supply
    // values in place of std::getenv.
    try {
        if (!options.shard.empty()) checked.part = parse_shard(options.shard, environment);
    } catch (const std::invalid_argument& error) {
        throw usage_error(error.what());
    }
    checked.jobs = plan_jobs(options, checked.batch);
    // Counted before the jobs are cut down to this process's share. With 10 models and --shard
    // 1/4, listed is 10 and the jobs left are 1, 5 and 9, counting from 0.
    checked.listed = checked.jobs.size();
    checked.jobs = shard_of(checked.jobs, checked.part);
    return checked;
}

bool check_capture_outputs(const capture_job& job, bool force) {
    bool replace = force;
    std::vector<named_file> outputs = {{"-o", job.movie}};
    if (!job.sheet.empty()) outputs.push_back({"--sheet", job.sheet});
    // Comes before any question is asked and does not look at force, so --force cannot get a movie
    // written over its own model.
    if (std::string clash = clashing_files(outputs, {{"the model", job.model}}); !clash.empty())
        throw usage_error(clash);
    // The movie is taken first, then the sheet, and the first refusal ends the check. The movie's
    // question can therefore be asked before the sheet turns out to be unusable.
    for (const named_file& output : outputs) {
        if (std::string refusal = output_folder_refusal(output.path); !refusal.empty()) throw std::runtime_error(refusal);
        // back() needs a character: a sheet is listed only when it has a name, and
        // check_capture_options refuses an empty -o.
        if (output.path.back() == '/') throw usage_error(output.option + " " + output.path + ": names a folder, not a file");
        if (std::string refusal = output_refusal(output.path); !refusal.empty()) throw std::runtime_error(refusal);
        const replacing answer = ask_to_replace(output.path, force);
        if (!answer.refusal.empty()) throw std::runtime_error(answer.refusal);
        // Only the movie's answer is returned; agreeing to replace a sheet does not change it.
        if (output.option == "-o") replace = answer.agreed;
    }
    return replace;
}

// The fields are bound by reference, so options must live until app has parsed. Its values at this
// call are the defaults, and capture_default_str copies them into the help, so set them before
// calling.
void declare_capture_options(CLI::App& app, capture_options& options) {
    app.add_option("MODEL", options.models,
                   "model files (OBJ, PLY, STL, glTF, COLLADA, FBX, ...), captured one after another; none: the default scene")
        ->type_name("MODEL");
    app.add_option("-o,--output", options.output,
                   "object movie to write (.mov added when there is no extension), or the folder that gets NAME.mov for "
                   "each model NAME.*; a folder named with a final / is made when it is missing")
        ->type_name("MOVIE")
        ->required();
    app.add_option("--columns", options.columns, "views around the object")->capture_default_str();
    app.add_option("--rows", options.rows, "rows from the top view to the bottom view")->capture_default_str();
    app.add_flag("--upper-hemisphere", options.upper_hemisphere, "capture only the rows from the top to the side");
    app.add_flag("--light-follows", options.light_follows, "turn the distant light with the camera");
    // Checked while parsing, so afterwards the text is empty, parallel or cross; stereo() relies
    // on empty meaning no stereo.
    app.add_option("--stereo", options.stereo, "side-by-side stereo pairs for parallel or cross viewing")
        ->check(CLI::IsMember({"parallel", "cross"}));
    app.add_option("--parallax", options.parallax, "angle between the eyes of a stereo pair, degrees")->capture_default_str();
    // Kept as text, like the vectors and the opening angles, so that check_capture_options can
    // report a malformed value in its own words.
    app.add_option("--size", options.size, "size of one view")->type_name("WIDTHxHEIGHT")->capture_default_str();
    app.add_option("--eye", options.eye, "the user's camera eye (default: in front of the model)")->type_name("X,Y,Z");
    app.add_option("--target", options.target, "the point the camera looks at and the orbit turns about")
        ->type_name("X,Y,Z");
    app.add_option("--initial", options.initial,
                   "the view the movie opens at: the one nearest this pan and tilt of the camera, in degrees (tilt 90 "
                   "from above, 0 at eye level; default 0,0: the front at eye level)")
        ->type_name("PAN,TILT");
    // Bound to a std::optional that stays unset unless the option is given, so the help text has
    // to state the default itself.
    app.add_option("--zoom", options.zoom, "focal length in millimetres of a 35 mm camera (default 35)");
    app.add_option("--light", options.light, "direction towards the distant light")->type_name("X,Y,Z");
    app.add_option("--sheet", options.sheet,
                   "also write every view on one PNG contact sheet; with a folder for -o, the folder that gets NAME.png "
                   "(made when missing if named with a final /)")
        ->type_name("PNG");
    app.add_flag("--force", options.force, "replace existing output files (otherwise asked on a terminal, refused elsewhere)");
    app.add_flag("--interactive", options.interactive, "ask the dialog's items on the terminal");
    app.add_option("--module", options.module, "plug-in module to load (default: the Gyrolume10.so installed with gyrolume)")
        ->type_name("MODULE");
    // The accepted names come from host::codec_options(), so this check follows that list without
    // a change here.
    app.add_option("--codec", options.codec, "frame encoding of the movie")
        ->check(CLI::IsMember(host::codec_options()))
        ->capture_default_str();
    app.add_option("--quality", options.quality, "JPEG quality, 1 to 100")->capture_default_str();
    app.add_option("--encoders", options.encoders, "frames encoded at once (0: one per usable processor but one)")
        ->capture_default_str();
    app.add_flag("--verbose", options.verbose,
                 "say what the capture runs with when it is less than asked (worker threads the system refused)");
    app.add_flag("--timing", options.timing,
                 "say where the time went: rendering, the module, the movie output, and the light the model makes for itself");
    app.add_flag("--allow-outside-references", options.allow_outside_references,
                 "read files the model names outside its own folder (only for a model you trust)");
    app.add_flag("--discard-on-abort", options.discard_on_abort,
                 "on SIGTERM, SIGHUP or a second Ctrl-C, remove the views rendered so far rather than keep them");
    app.add_option("--models-from", options.models_from,
                   "also capture the models listed in FILE, one path a line (- for standard input; blank lines and # "
                   "comments skipped), into the folder -o names; files of formats the model library does not read "
                   "(sidecars such as .mtl, .bin, textures) are skipped")
        ->type_name("FILE");
    // Stays text at this point because the auto forms need the environment, which is handed to
    // check_capture_options.
    app.add_option("--shard", options.shard,
                   "capture every Nth model of the list from the Kth (0 to N-1); auto: K and N of a Slurm job array "
                   "(SLURM_ARRAY_TASK_ID, _MIN, _STEP, _COUNT); auto/N: K of a Kubernetes Indexed Job "
                   "(JOB_COMPLETION_INDEX)")
        ->type_name("K/N");
    app.add_flag("--skip-existing", options.skip_existing,
                 "leave a whole object movie already at a model's name (readable, of the grid asked for) and count "
                 "it as captured");
    app.add_option("--report", options.report,
                   "write, also when stopped, a JSON report of each model: its path, outcome, message, views, "
                   "seconds, peak memory and movie")
        ->type_name("FILE.json");
}

}  // namespace gyrolume_cli
