/*
 * Turns a folder or a list of picture files into an object movie and words the messages around
 * that run. make_picture_movie checks the option texts first, then gathers the files, settles rows
 * and tilts, puts the files in order, looks for name clashes and the open-file limit, and only
 * then calls photos::write_photo_movie. During that call an installed system layer counts the
 * bytes written and drives the same progress bar that first counted pictures. The option parsers
 * return a value or a problem's text and print nothing, so one parser serves the early check and
 * the final one.
 */
#include "cli/picture_input.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>
#include <cmath>
#include <optional>
#include <regex>
#include <variant>

#include "cli/complaint.h"
#include "cli/open_file_limit.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "cli/stop_on_signal.h"
#include "cli/subcommand.h"
#include "host/movie_output/codecs.h"
#include "host/terminal_progress.h"
#include "photos/decoding_watch.h"
#include "photos/exif_capture_time.h"
#include "photos/photo_movie.h"
#include "photos/picture_inspection.h"
#include "photos/picture_list.h"
#include "quicktime/file.h"
#include "base/outside_text.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

// A message on stderr; names from files shown so that they cannot command the terminal.
void say(const char* command, const std::string& text) {
    // The text is an argument of "%s", so a percent sign in a file name is not read as a format.
    complain(command, "%s\n", base::terminal_safe(text).c_str());
}

// "A:B" or "A,B" as two finite numbers (stof reads "nan" and "inf" too, which no angle is).
std::optional<std::pair<float, float>> number_pair(const std::string& text, char separator) {
    // The first separator splits the text; a second one ends up in the second half and is refused
    // below: of "1:2:3" the second half is "2:3", of which stof reads one character out of three.
    const std::size_t at = text.find(separator);
    if (at == std::string::npos) return std::nullopt;
    try {
        std::size_t used_first = 0, used_second = 0;
        const float first = std::stof(text.substr(0, at), &used_first);
        const float second = std::stof(text.substr(at + 1), &used_second);
        // stof stops quietly at the first character it cannot use, so each count must cover its
        // whole half: "10x:20" reads 10 from two of three characters and is refused.
        if (used_first != at || used_second != text.size() - at - 1 || !std::isfinite(first) || !std::isfinite(second))
            return std::nullopt;
        return std::make_pair(first, second);
    } catch (const std::exception&) {
        // stof throws for a half without a number, as in ":20", and for one too large for a float;
        // both end as no pair.
        return std::nullopt;
    }
}

// Stops on a signal as stop_on_signal does, and counts the bytes written, for the bar.
class copy_counting : public stop_on_signal {
public:
    explicit copy_counting(std::function<void(std::uint64_t)> wrote) : wrote_(std::move(wrote)) {}
    base::status write_at(quicktime::file& target, std::uint64_t offset, const void* buffer,
                          std::size_t count) override {
        // A status is true when it carries a failure, so only writes that succeeded are counted,
        // and the failure itself passes on unchanged.
        base::status failed = stop_on_signal::write_at(target, offset, buffer, count);
        if (!failed) wrote_(count);
        return failed;
    }
    base::status append_from(quicktime::file& target, const quicktime::file& source, std::uint64_t offset,
                             std::uint64_t count) override {
        // The whole count is reported in one step, after the base call has returned without a
        // failure.
        base::status failed = stop_on_signal::append_from(target, source, offset, count);
        if (!failed) wrote_(count);
        return failed;
    }

private:
    // Must hold a callable, since an empty std::function throws when called. Whatever it captures
    // by reference has to outlive this layer.
    std::function<void(std::uint64_t)> wrote_;
};

// A type of its own, so that the variant tells a refusal from finished options; the caller prints
// the text and returns exit_usage.
struct usage_problem {
    std::string text;
};

// The options as the picture run takes them, or what is wrong with the command line.
std::variant<photos::photo_movie_options, usage_problem> movie_options(int rows, int columns,
                                                                       const picture_arguments& a) {
    photos::photo_movie_options options;
    // The grid is narrowed to 16 bits here, so callers pass rows and columns that already fit.
    options.rows = std::int16_t(rows);
    options.columns = std::int16_t(columns);
    // The result is dereferenced at once, which relies on the name being a known one:
    // add_picture_options accepts only members of host::codec_options().
    if (!a.codec.empty()) options.codec = host::codec_named(a.codec)->codec;
    options.quality = a.quality;
    options.fit = a.fit;
    if (!a.size.empty()) {
        options.size = parse_size(a.size);
        if (!options.size) return usage_problem{"--size " + a.size + ": " + size_usage};
    }
    if (!a.pan.empty()) {
        auto pan = number_pair(a.pan, ':');
        // Exactly 360 degrees passes, in either direction: "0:360" and "-180:180" are taken,
        // "0:361" is not. Equal ends are refused, as they span nothing.
        if (!pan || pan->first == pan->second || std::fabs(pan->second - pan->first) > 360.0f)
            return usage_problem{"--pan " + a.pan + ": give START:END in degrees, at most a full turn apart"};
        options.ranges.start_pan = pan->first;
        options.ranges.end_pan = pan->second;
    }
    if (!a.tilt.empty()) {
        auto tilt = number_pair(a.tilt, ':');
        // Unlike the pan, equal ends are fine here: "0:0" is the plain case of one row. The first
        // may also be larger than the second.
        if (!tilt || std::fabs(tilt->first) > 90.0f || std::fabs(tilt->second) > 90.0f)
            return usage_problem{"--tilt " + a.tilt + ": give START:END in degrees, each from -90 to 90"};
        options.ranges.start_tilt = tilt->first;
        options.ranges.end_tilt = tilt->second;
    } else if (rows > 1) {
        // The early check in make_picture_movie passes one row and a filled-in tilt, so this
        // refusal can only come from the final check, after the folders' names had their chance to
        // give the tilts.
        return usage_problem{"--tilt START:END is needed for more than one row: the heights of a rig's rows "
                             "cannot be guessed (--tilt -90:90 claims a view from below to above)"};
    }
    if (!a.initial.empty()) {
        // Split at a comma, not a colon, since this is one point and not a range. Any two finite
        // numbers pass.
        auto initial = number_pair(a.initial, ',');
        if (!initial) return usage_problem{"--initial " + a.initial + ": give PAN,TILT in degrees"};
        options.initial = initial;
    }
    return options;
}

// What a folder's entries left out are, by kind: a sidecar's extension, a hidden file's name
// (.DS_Store), macOS's "._" files, subfolders.
std::string kind_of(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is not counted as a folder
    // but goes by its name below.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return "folder";
    const std::string name = std::filesystem::path(path).filename().string();
    // Tested before the plain dot: otherwise each "._" file would be a kind under its own name and
    // the summary would grow with their number.
    if (name.rfind("._", 0) == 0) return "._ file";
    if (name[0] == '.') return name;
    // The last dot counts, so "a.tar.gz" is of kind ".gz". Lower case brings ".XMP" and ".xmp"
    // together, and the cast keeps bytes above 127 from reaching tolower as negative values, which
    // it does not allow.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "without extension";
    std::string extension = name.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The rows a folder of subfolders makes: each subfolder that holds pictures one row, in the
// natural order of their names; their tilts, when every name gives one ("20deg").
struct shoot_rows {
    // Counts only subfolders that hold pictures. Zero means the pictures did not come from
    // subfolders, which make_picture_movie uses to tell the two cases apart.
    int count = 0;
    std::optional<std::pair<double, double>> tilts;  // first and last
};

// The degrees a rig's folder name gives, as in "20deg", "row_-10deg" or "35.5 deg".
std::optional<double> degrees_in(const std::string& name) {
    // Built once, on the first call, and kept. Group 1 is the number without the space and the
    // "deg", and case is ignored, so "20DEG" gives 20.
    static const std::regex angle(R"((-?[0-9]+(\.[0-9]+)?) ?deg)", std::regex::icase);
    std::smatch found;
    // Searches anywhere in the name; if several angles stand in it, the first is taken.
    if (!std::regex_search(name, found, angle)) return std::nullopt;
    return std::stod(found[1].str());
}

// The picture files of the inputs in order; the entries of a folder left out summed up in one
// warning, or each named with `verbose`. A folder without pictures of its own whose subfolders
// hold them is a shoot of several rows, which `rows` describes.
std::optional<std::vector<std::string>> picture_files(const char* command, const std::vector<std::string>& inputs,
                                                      bool verbose, shoot_rows& rows) {
    std::error_code error;
    // Only a single input that is a folder is expanded. A path that does not exist is no directory
    // either, so it goes on as a file name and fails where it is opened.
    if (inputs.size() == 1 && std::filesystem::is_directory(inputs[0], error)) {
        auto list = photos::list_folder(inputs[0]);
        if (!list) {
            say(command, base::describe(list.failure()));
            return std::nullopt;
        }
        std::vector<std::string> ignored;
        std::vector<double> tilts;
        // Subfolders are looked into only when the folder has no pictures of its own, and only one
        // level deep.
        if (list->files.empty()) {
            for (const std::string& entry : list->ignored) {
                const std::string name = std::filesystem::path(entry).filename().string();
                // Hidden entries and links to folders are left out like any other file: the status
                // is that of the link, not of what it points to.
                if (name[0] == '.' || !std::filesystem::is_directory(std::filesystem::symlink_status(entry, error))) {
                    ignored.push_back(entry);
                    continue;
                }
                auto row = photos::list_folder(entry);
                if (!row) {
                    say(command, base::describe(row.failure()));
                    return std::nullopt;
                }
                // What a subfolder leaves out joins the same summary, even when it holds no
                // pictures and makes no row.
                ignored.insert(ignored.end(), row->ignored.begin(), row->ignored.end());
                if (row->files.empty()) continue;
                list->files.insert(list->files.end(), row->files.begin(), row->files.end());
                // Reached only for rows with pictures, so tilts is as long as rows.count exactly
                // when every row's name gave an angle. The test for evenness below depends on
                // that.
                if (auto tilt = degrees_in(name)) tilts.push_back(*tilt);
                ++rows.count;
            }
            // Rows of a grid stand evenly apart: names that say otherwise say nothing to go by.
            bool even = rows.count > 1 && int(tilts.size()) == rows.count;
            // Starts at the third tilt, because two rows have a single gap and are even by
            // themselves. Tilts of -10, 10 and 30 pass with gaps of 20; -10, 10 and 35 fail at the
            // gap of 25. The small tolerance takes up rounding in fractions.
            for (std::size_t i = 2; even && i < tilts.size(); ++i)
                even = std::fabs((tilts[i] - tilts[i - 1]) - (tilts[1] - tilts[0])) < 0.01;
            if (even) rows.tilts = std::pair(tilts.front(), tilts.back());
        } else {
            ignored = list->ignored;
        }
        // Said before the test for an empty list, so that a folder without pictures is refused
        // with a word on what was found in it instead.
        if (!ignored.empty()) say(command, "warning: " + left_out_summary(ignored));
        if (verbose)
            for (const std::string& entry : ignored) say(command, "left out: " + entry);
        if (list->files.empty()) {
            say(command, inputs[0] + ": no pictures in the folder");
            return std::nullopt;
        }
        return list->files;
    }
    for (const std::string& input : inputs) {
        // Several folders, or a folder among files, are refused because only a folder given alone
        // is expanded above.
        if (std::filesystem::is_directory(input, error)) {
            say(command, input + ": a folder of pictures is given alone, not among other inputs");
            return std::nullopt;
        }
    }
    return inputs;
}

// The pictures in the order they were taken, each run of `run` of them (a row of a shoot in
// subfolders) on its own; false, with a message, when one says no time.
bool in_capture_order(const char* command, std::vector<std::string>& files, std::size_t run) {
    std::vector<std::pair<std::string, std::string>> timed;  // time, file
    for (const std::string& file : files) {
        auto opened = quicktime::file::open_for_reading(file);
        // Carries a failed opening over into the size, so that one test covers both. A file that
        // cannot be opened, one without a size and one without a time all end in the same message.
        auto size = opened ? opened->size() : base::result<std::uint64_t>(opened.failure());
        std::optional<std::string> time;
        if (opened && size) time = photos::capture_time_of(photos::file_source(*opened, *size));
        // One picture without a time refuses the order for the whole run; files is still untouched
        // then, as it is rewritten only at the end.
        if (!time) {
            say(command, file + ": no time it was taken in its Exif (DateTimeOriginal); --order name keeps the names' order");
            return false;
        }
        timed.emplace_back(*time, file);
    }
    // The step is at least 1, since a run of 0 would never advance. The last run is cut at the end
    // of the list: seven files in runs of three are sorted as 0 to 2, 3 to 5 and 6 alone.
    for (std::size_t start = 0; start < timed.size(); start += std::max<std::size_t>(run, 1)) {
        const auto end = timed.begin() + std::ptrdiff_t(std::min(timed.size(), start + std::max<std::size_t>(run, 1)));
        // Times are compared as text. The sort is stable, so pictures with the same time keep the
        // order they came in.
        std::stable_sort(timed.begin() + std::ptrdiff_t(start), end,
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = timed[i].second;
    return true;
}

}  // namespace

std::string left_out_summary(const std::vector<std::string>& ignored) {
    std::map<std::string, std::size_t> kinds;
    for (const std::string& path : ignored) ++kinds[kind_of(path)];
    // The map hands the kinds over in alphabetical order, and the stable sort by count keeps that
    // order among equals, so the same folder always gives the same text.
    std::vector<std::pair<std::string, std::size_t>> ordered(kinds.begin(), kinds.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text = "left out " + std::to_string(ignored.size()) +
                       (ignored.size() == 1 ? " file that is not a picture: " : " files that are not pictures: ");
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto& [kind, count] = ordered[i];
        // Only these two kinds are words that take a plural; an extension or a file's own name
        // stays as it is, as in "2 folders, 3 .xmp".
        const bool plural = count > 1 && (kind == "folder" || kind == "._ file");
        text += (i ? ", " : "") + std::to_string(count) + " " + kind + (plural ? "s" : "");
    }
    return text;
}

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to its source file.
const char* const size_usage =
        "give WIDTHxHEIGHT in pixels, each 1 to 65535, or one of them (1600x, x1067) to keep the pictures' aspect";

std::optional<photos::picture_size> parse_size(const std::string& text) {
    // Each side: digits alone, at most five of them, none at all for a side left to the aspect.
    auto side = [](const std::string& digits, std::uint32_t& value) {
        // An empty side succeeds and leaves the value alone, which is how a zero comes to mean
        // "from the aspect". The limit of five digits comes before stoul, so the number cannot
        // overflow there.
        if (digits.empty()) return true;
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::uint32_t(std::stoul(digits));
        return value >= 1 && value <= 65535;
    };
    // Without an "x" the whole text is the width, so "1600" means the same as "1600x". A second
    // "x" falls into the height and fails the digits test. A lone "x" leaves both sides zero and
    // is refused below.
    const std::size_t x = text.find('x');
    photos::picture_size size;
    const std::string width = text.substr(0, x), height = x == std::string::npos ? "" : text.substr(x + 1);
    if (!side(width, size.width) || !side(height, size.height) || (size.width == 0 && size.height == 0))
        return std::nullopt;
    return size;
}

// The options are bound to the fields of a by reference and filled when app parses, so a has to
// live at least until then.
void add_picture_options(CLI::App& app, picture_arguments& a) {
    app.add_option("--codec", a.codec,
                   "codec of the pictures encoded here, and of every frame when given (default: png when the first "
                   "picture is a PNG, jpeg otherwise)")
        ->check(CLI::IsMember(host::codec_options()))
        ->type_name("CODEC");
    app.add_option("--quality", a.quality, "quality of the JPEG frames encoded here, 1 to 100")
        ->check(CLI::Range(1, 100))
        ->default_val(90);
    app.add_option("--size", a.size,
                   "scale every picture to cover WIDTHxHEIGHT (Catmull-Rom, in linear light), keeping its aspect ratio and "
                   "cutting the excess evenly; WIDTHx or xHEIGHT keeps the first picture's aspect")
        ->type_name("WxH");
    app.add_flag("--fit", a.fit, "scale every picture to the first picture's size, as --size does");
    app.add_option("--order", a.order,
                   "the views' order: name, the natural order of the names (files named keep theirs), or time, when "
                   "each was taken by its Exif (DateTimeOriginal, SubSecTimeOriginal), each row on its own")
        ->check(CLI::IsMember({"name", "time"}))
        ->default_val("name");
    app.add_flag("--verbose", a.verbose, "name every entry of a folder that is left out, not only how many of each kind");
    app.add_option("--pan", a.pan,
                   "pan of the first and the last column in degrees, as START:END; a full turn (360 apart) wraps "
                   "(default 0:360)")
        ->type_name("RANGE");
    app.add_option("--tilt", a.tilt,
                   "tilt of the first and the last row in degrees, as START:END, each -90 to 90 (default 0:0 for one "
                   "row; needed for more)")
        ->type_name("RANGE");
    app.add_option("--initial", a.initial,
                   "the view the player opens at, the nearest to this pan and tilt (default: the first column of the "
                   "row nearest eye level)")
        ->type_name("PAN,TILT");
}

// Text options count as given when not empty, but quality and order start with a value and count
// when they differ from it. The 90 and "name" here must therefore match picture_arguments and
// add_picture_options.
bool picture_options_given(const picture_arguments& a) {
    return !a.codec.empty() || !a.size.empty() || !a.pan.empty() || !a.tilt.empty() || !a.initial.empty() || a.fit ||
           a.quality != 90 || a.order != "name";
}

// The first input decides for the whole list; the others are not opened here.
bool are_pictures(const std::vector<std::string>& inputs) {
    if (inputs.empty()) return false;
    std::error_code error;
    if (std::filesystem::is_directory(inputs[0], error)) return true;
    auto opened = quicktime::file::open_for_reading(inputs[0]);
    // A file that cannot be opened is judged by its extension alone, so a mistyped picture name
    // can still count as a picture.
    if (!opened) return photos::has_picture_extension(inputs[0]);
    std::uint8_t start[12] = {};
    auto size = opened->size();
    // The order matters: the size is dereferenced only once it is known to be there, and read only
    // if it covers all twelve bytes. read_at returns true on failure. Shorter files go by their
    // extension.
    if (!size || *size < sizeof start || opened->read_at(0, start, sizeof start))
        return photos::has_picture_extension(inputs[0]);
    return photos::sniff_picture_format(start, sizeof start) != photos::picture_format::unknown;
}

int make_picture_movie(const char* command, const std::vector<std::string>& inputs, const std::string& output,
                       const output_claim& claim, const std::string& name, int rows, int columns,
                       const picture_arguments& arguments, photos::photo_movie_summary* summary) {
    // What the command line alone says wrong, before anything is looked at; a shoot of rows in
    // subfolders may give its tilts later.
    picture_arguments untilted = arguments;
    // Stands in for a tilt not given, so that this first check cannot fail for lack of one; a tilt
    // that was given is still checked. The options built here are dropped, and the real ones are
    // built further down.
    if (untilted.tilt.empty()) untilted.tilt = "0:0";
    if (auto checked = movie_options(1, columns, untilted); std::holds_alternative<usage_problem>(checked)) {
        say(command, std::get<usage_problem>(checked).text);
        return exit_usage;
    }
    // A folder that is not there fails before any picture is read.
    if (std::string refusal = output_folder_refusal(output); !refusal.empty()) {
        say(command, refusal);
        return exit_failure;
    }
    shoot_rows shoot;
    auto files = picture_files(command, inputs, arguments.verbose, shoot);
    // picture_files has already said why, so nothing is added here.
    if (!files) return exit_failure;
    // A shoot in subfolders gives the rows, and the tilts where its folders' names say them.
    picture_arguments given = arguments;
    if (shoot.count > 0) {
        // One row counts as "not said" and gives way to the number of folders; any other number
        // has to agree with it.
        if (rows != 1 && rows != shoot.count) {
            say(command, inputs[0] + ": " + std::to_string(shoot.count) + " folders of pictures, a row each, and --rows " +
                                 std::to_string(rows));
            return exit_usage;
        }
        rows = shoot.count;
        // A tilt on the command line wins over the folders' names. The names' angles are put into
        // the option's own form, 20 and -10 becoming "20:-10", and so pass the same range check as
        // a typed one.
        if (given.tilt.empty() && shoot.tilts) {
            char tilt[64];
            std::snprintf(tilt, sizeof tilt, "%g:%g", shoot.tilts->first, shoot.tilts->second);
            given.tilt = tilt;
        }
        // The product is taken in size_t, so that it does not overflow an int. Three folders with
        // 36 columns need 108 pictures.
        if (std::size_t(rows) * std::size_t(columns) != files->size()) {
            say(command, inputs[0] + ": " + std::to_string(files->size()) + " pictures in " + std::to_string(rows) +
                                 " folders, and " + std::to_string(rows) + " rows of " + std::to_string(columns) +
                                 " (--columns) need " + std::to_string(std::size_t(rows) * std::size_t(columns)));
            return exit_failure;
        }
    }
    auto options = movie_options(rows, columns, given);
    if (auto* problem = std::get_if<usage_problem>(&options)) {
        say(command, problem->text);
        return exit_usage;
    }
    // With subfolders each row is sorted by itself; the check above has made the list rows times
    // columns long. Otherwise the whole list is one run.
    if (arguments.order == "time" && !in_capture_order(command, *files, shoot.count > 0 ? std::size_t(columns) : files->size()))
        return exit_failure;
    std::vector<named_file> named_inputs;
    for (const std::string& file : *files) named_inputs.push_back({"picture", file});
    if (std::string clash = output.empty() ? "" : clashing_files({{"output", output}}, named_inputs); !clash.empty()) {
        say(command, clash);
        return exit_failure;
    }

    // Each picture, the movies and the standard streams, found before any picture is read.
    const std::size_t needed = files->size() + 64;
    if (const std::size_t allowed = allow_open_files(needed); allowed < needed) {
        say(command, std::to_string(files->size()) + " pictures need " + std::to_string(needed) +
                         " files open at once (each picture stays open until it is copied into the movie), and this "
                         "process may open " + std::to_string(allowed) + " (ulimit -n): raise the limit, or make "
                         "the movie of fewer pictures");
        return exit_failure;
    }
    // The writer ends with the system's beep; a terminal needs none.
    win32_stand_in::set_beep_handler([](unsigned) {});
    host::terminal_progress progress(stderr, host::detect_terminal_style(STDERR_FILENO));
    progress.count_in("pictures");
    // The pictures' headers are read quickly; copying their bytes into the movie takes the time.
    std::uint64_t total_bytes = 0, copied = 0;
    for (const std::string& file : *files) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        // A file whose size cannot be read adds nothing; the total only scales the bar.
        if (!error) total_bytes += size;
    }
    // Rounds up, so that any bytes at all show as at least 1: 2,500,000 bytes give 3. The cap at
    // INT32_MAX keeps the cast in range.
    const auto megabytes = [](std::uint64_t bytes) { return std::int32_t(std::min<std::uint64_t>((bytes + 999'999) / 1'000'000, INT32_MAX)); };
    // Turns true once the last picture is read. Bytes written before that do not move the bar.
    bool copying = false;
    photos::photo_movie_callbacks callbacks;
    callbacks.warn = [command](const std::string& text) {
        say(command, "warning: " + text);
    };
    // One bar serves two phases: the first call sets its range in pictures, and the last one
    // changes it over to megabytes from zero. With a single picture both happen in the same call.
    callbacks.progress = [&](std::size_t done, std::size_t total) {
        if (done == 1) progress.set_range(0, std::int32_t(total));
        progress.show(std::int32_t(done), "Reading pictures");
        if (done == total) {
            progress.count_in("MB");
            progress.set_range(0, megabytes(total_bytes));
            progress.set_position(0);
            copying = true;
        }
    };
    callbacks.keep_going = [] { return stop_signal() == 0; };
    const std::string title = "Writing " + std::filesystem::path(output.empty() ? name : output).filename().string();
    // The caller's summary stays as it was unless the writer reports that it finished.
    callbacks.finished = [&](const photos::photo_movie_summary& done) {
        if (summary) *summary = done;
    };

    copy_counting stopping([&](std::uint64_t bytes) {
        if (!copying) return;
        copied += bytes;
        // Held at the total, because pictures that are encoded again can write more bytes than
        // their sources had.
        progress.show(std::min(megabytes(copied), megabytes(total_bytes)), title);
    });
    // The layer is a local object that refers to other locals, so the previous one has to be put
    // back before this function returns.
    quicktime::system_layer* previous = quicktime::use_system_layer(&stopping);
    const base::status failed =
            photos::write_photo_movie(*files, claim.writing_path_of(name), std::get<photos::photo_movie_options>(options), callbacks);
    quicktime::use_system_layer(previous);
    if (copying) progress.finish();
    if (!failed) return exit_success;
    // Asked before the failure is worded: after a signal the failure counts as its consequence,
    // and only an interrupted decode gets a message, naming the picture.
    if (stop_signal() != 0) {
        // A decode, however long, ends at the signal: which picture it was.
        if (failed->what == base::error::kind::interrupted && failed->reason == photos::decoding_stopped)
            say(command, "stopped by " + signal_name(stop_signal()) + " while decoding " + failed->path);
        return exit_failure;
    }
    say(command, claim.shown(base::describe(*failed)));
    return exit_failure;
}

std::string closing_line(const std::string& output, const photos::photo_movie_summary& summary) {
    // The path is escaped here because it is the only outside text in the line; the rest is
    // numbers and fixed words.
    std::string line = base::terminal_safe(output) + ": " + std::to_string(summary.views) +
                       (summary.views == 1 ? " view of " : " views of ") + std::to_string(summary.size.width) + "x" +
                       std::to_string(summary.size.height);
    // A count of zero leaves its part out altogether.
    const auto part = [&](std::size_t count, const char* what) {
        if (count) line += ", " + std::to_string(count) + " " + what;
    };
    part(summary.kept, summary.kept == 1 ? "kept as it was" : "kept as they were");
    part(summary.turned, "turned upright");
    part(summary.scaled, "scaled");
    part(summary.encoded, "encoded again");
    std::error_code error;
    // Read from the disk, so the movie must already stand under its final name; if it cannot be
    // read, the line ends without a size.
    const std::uintmax_t bytes = std::filesystem::file_size(output, error);
    // Rounds to the nearest unit: 260,700,000 bytes show as 261 MB and 999,600 bytes as 1000 kB.
    if (!error)
        line += bytes >= 1'000'000 ? ", " + std::to_string((bytes + 500'000) / 1'000'000) + " MB"
                                   : ", " + std::to_string((bytes + 500) / 1000) + " kB";
    return line;
}

}  // namespace gyrolume_cli
