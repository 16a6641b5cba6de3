#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "base/paths.h"
#include "budgets/budgets.h"

#include "cli/claim_owner.h"
#include "cli/complaint.h"
#include "cli/output_claim.h"
#include "photos/jpeg_privacy.h"
#include "photos/web_frames.h"
#include "cli/open_in_browser.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "host/terminal_progress.h"
#include "quicktime/file.h"
#include "quicktime/free_file.h"
#include "base/outside_text.h"
#include "quicktime/partial_file.h"
#include "viewer/hotspots.h"
#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

int fail(const std::string& path, const std::string& what) {
    complain("view", "%s\n", base::terminal_safe(path + ": " + what).c_str());
    return exit_failure;
}

// Writes the page as the claim's file, which is then moved to the page's name.
int write_page(const viewer::view_movie& view, const std::string& title, const fs::path& page, output_claim& claim,
               bool force) {
    auto created = quicktime::file::create(claim.writing_path(), false);
    if (!created) return fail(page.string(), claim.shown(created.failure().reason));
    std::optional<base::error> write_failure;
    viewer::write_view_page(view, title, [&](std::string_view piece) {
        if (stop_signal() != 0) return false;
        write_failure = created->write(piece.data(), piece.size());
        return !write_failure;
    });
    if (!write_failure) write_failure = created->close();
    if (write_failure) return fail(page.string(), claim.shown(write_failure->reason));
    if (stop_signal() != 0) return exit_failure;
    try {
        // A page that appeared meanwhile (another run's) is replaced only with --force.
        claim.place(force);
    } catch (const std::runtime_error& refused) {
        complain("view", "%s\n", base::terminal_safe(refused.what()).c_str());
        return exit_failure;
    }
    return exit_success;
}

// Why the web folder cannot go where it is named: one that is there is replaced only when that
// was agreed, as every command's output is, and only when it is a web folder of ours (its
// index.html and movie.json), never a link or another folder. Says why without the folder's name.
std::string web_refusal(const fs::path& folder, bool replace) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) return "";
    if (!replace) return "exists; give --force to replace it";
    const bool ours = fs::is_directory(status) && fs::is_regular_file(fs::symlink_status(folder / "index.html", error)) &&
                      fs::is_regular_file(fs::symlink_status(folder / "movie.json", error));
    if (!ours) return "exists and is no web folder of gyrolume's (index.html, movie.json); name another";
    return "";
}

// Writes the web folder in the run's claim, then moves it into place where nothing stands, or
// trades places with the folder there: never a partial folder, and after a signal, or SIGKILL,
// nothing outside the claim, which the next run into the folder removes.
int write_web(const viewer::view_movie& view, const std::string& title, const fs::path& folder, output_claim& claim,
              bool replace) {
    if (std::string refusal = web_refusal(folder, replace); !refusal.empty()) return fail(folder.string(), refusal);
    std::string partial;
    try {
        partial = claim.make_output_folder();
    } catch (const std::runtime_error& refused) {
        complain("view", "%s\n", base::terminal_safe(refused.what()).c_str());
        return exit_failure;
    }
    const base::status failed = viewer::write_web_folder(view, title, partial, folder.filename().string(),
                                                         [] { return stop_signal() == 0; });
    if (stop_signal() != 0) return exit_failure;
    // The file that failed, named within the folder, and the system's reason.
    if (failed) return fail(folder.string(), claim.shown(failed->reason));
    std::error_code error;
    fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec, error);
    if (error) return fail(folder.string(), "cannot write: " + error.message());
    try {
        claim.place_output_folder(replace);
    } catch (const std::runtime_error& refused) {
        complain("view", "%s\n", base::terminal_safe(refused.what()).c_str());
        return exit_failure;
    }
    return exit_success;
}

}  // namespace

namespace {

// The page, or the web folder, that options name.
fs::path output_of(const view_options& options, const fs::path& default_page) {
    if (!options.web.empty()) {
        // "site/", as a shell completes a folder's name, names the folder site.
        std::string folder = options.web;
        while (folder.size() > 1 && base::is_path_separator(folder.back())) folder.pop_back();
        return folder;
    }
    return options.page.empty() ? default_page : fs::path(options.page);
}

// Why the page cannot be written over what is there, or empty; replace: whether the page, or
// the web folder, may replace what is at its name, as every command's output does (with --force,
// or when the user agrees at a terminal).
std::string page_refusal(const view_options& options, const fs::path& output, const std::vector<named_file>& inputs,
                         bool& replace) {
    if (!options.web.empty()) {
        if (std::string refusal = output_name_refusal(output.string()); !refusal.empty()) return refusal;
        if (std::string refusal = output_folder_refusal(output.string()); !refusal.empty()) return refusal;
    } else {
        if (std::string refusal = output_refusal(output.string()); !refusal.empty()) return refusal;
        if (!clashing_files({{"page", output.string()}}, inputs).empty())
            return output.string() + ": the page would replace " + (inputs.size() == 1 ? "the movie itself" : "an input");
    }
    const replacing answer = ask_to_replace(output.string(), options.force);
    replace = answer.agreed;
    if (!answer.refusal.empty() || options.web.empty()) return answer.refusal;
    const std::string refusal = web_refusal(output, replace);
    return refusal.empty() ? "" : output.string() + ": " + refusal;
}

// The claim of the page's (or the web folder's) name in its folder, or the exit code of a refusal.
int claimed(const fs::path& output, const view_options& options, std::optional<output_claim>& claim) {
    try {
        claim.emplace(output.string(), "view", options.web.empty() ? "page" : "web folder");
    } catch (const std::runtime_error& refused) {
        complain("view", "%s\n", base::terminal_safe(refused.what()).c_str());
        return exit_failure;
    }
    return exit_success;
}

// Exactly the bytes that were measured, however the file grows meanwhile; nothing after a
// message naming the fault.
std::optional<std::vector<std::uint8_t>> read_movie_bytes(const std::string& path, const std::string& name) {
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return fail(name, "cannot read: " + opened.failure().reason), std::nullopt;
    auto size = opened->size();
    if (!size) return fail(name, "cannot read: " + size.failure().reason), std::nullopt;
    if (*size > budgets::limit(budgets::view_movie_bytes))
        return fail(name, "too large to read: " + budgets::over(budgets::view_movie_bytes, *size)), std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (base::status failed = opened->read_at(0, bytes.data(), bytes.size()))
        return fail(name, failed->what == base::error::kind::end_of_file ? "changed while it was read"
                                                                              : "cannot read: " + failed->reason),
               std::nullopt;
    return bytes;
}

// The frames at the sizes the page or the folder offers: a page embeds one web size (or with
// --full-size the frames as they are), a folder holds several for its player to pick from (and
// with --full-size the frames as they are, for zooming). Movies of other than JPEG frames keep
// their one size; every JPEG frame loses its camera's metadata unless asked to keep it. What a
// page embeds is checked against its limit, once, before it is written.
int size_frames(viewer::view_movie& view, const view_options& options, const fs::path& output) {
    const bool web = !options.web.empty();

    const bool jpeg = !view.frames.empty() && std::all_of(view.frames.begin(), view.frames.end(), [](const auto& f) {
        return std::string_view(f.type) == "image/jpeg";
    });
    const std::optional<photos::picture_size> own = jpeg ? photos::jpeg_size(view.frames.front().bytes) : std::nullopt;
    std::vector<photos::picture_size> sizes;
    if (own && (web || !options.full_size)) sizes = photos::web_sizes(*own, options.size.value_or(photos::picture_size{}));
    if (!web && !sizes.empty()) sizes = {sizes.back()};
    const auto same = [](photos::picture_size a, photos::picture_size b) { return a.width == b.width && a.height == b.height; };
    const bool zoom = web && options.full_size && !sizes.empty() && !same(sizes.back(), *own);
    if (zoom) sizes.push_back(*own);
    if (sizes.size() == 1 && same(sizes.front(), *own)) sizes.clear();  // the frames as they are
    if (!sizes.empty()) {
        std::vector<std::string_view> views;
        for (const viewer::page_frame& frame : view.frames) views.push_back(frame.bytes);
        // A bar of the views made on a terminal, as convert shows its pictures; nothing elsewhere.
        std::optional<host::terminal_progress> progress;
        if (::isatty(STDERR_FILENO)) {
            progress.emplace(stderr, host::detect_terminal_style(STDERR_FILENO));
            progress->count_in("views");
            progress->set_range(0, std::int32_t(views.size()));
        }
        const auto shown = [&](std::size_t made) {
            if (progress) progress->show(std::int32_t(made), "Scaling the frames");
        };
        auto made = photos::views_at_sizes(views, sizes, budgets::limit(budgets::view_frame_bytes),
                                           [] { return stop_signal() == 0; }, shown);
        if (progress) progress->finish();
        if (!made) return stop_signal() != 0 ? exit_failure : fail(output.string(), made.failure().reason);
        std::vector<std::vector<viewer::page_frame>> sized(sizes.size());
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            for (std::size_t i = 0; i < views.size(); ++i) {
                std::string& bytes = (*made)[i][size];
                if (bytes.empty()) {
                    sized[size].push_back(view.frames[i]);
                    continue;
                }
                auto kept = std::make_shared<const std::string>(std::move(bytes));
                sized[size].push_back({"image/jpeg", *kept, kept});
            }
            view.sizes.push_back({sizes[size].width, sizes[size].height, zoom && size + 1 == sizes.size()});
        }
        view.frames = sized[sizes.size() - (zoom ? 2 : 1)];
        view.sized_frames = std::move(sized);
        if (!web) view.sizes.clear(), view.sized_frames.clear();
    }
    // Published frames carry nothing of where and with what they were shot; those made here never
    // do. Only the frames published as they are are copied without it, each once.
    std::vector<std::shared_ptr<const std::string>> published(view.frames.size());
    const auto publish = [&](std::vector<viewer::page_frame>& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            viewer::page_frame& frame = frames[i];
            if (options.keep_metadata || frame.encoded || std::string_view(frame.type) != "image/jpeg") continue;
            if (!published[i])
                if (auto stripped = photos::without_private_metadata(frame.bytes))
                    published[i] = std::make_shared<const std::string>(std::move(*stripped));
            if (published[i]) frame = {frame.type, *published[i], published[i]};
        }
    };
    publish(view.frames);
    for (std::vector<viewer::page_frame>& frames : view.sized_frames) publish(frames);
    if (!web) {
        std::uint64_t embedded = 0;
        for (const viewer::page_frame& frame : view.frames) embedded += frame.bytes.size();
        if (embedded > budgets::limit(budgets::view_page_frame_bytes))
            return fail(output.string(), "its frames make " + budgets::over(budgets::view_page_frame_bytes, embedded) +
                                                 "; a smaller --size embeds fewer, --web FOLDER none");
    }
    return exit_success;
}

// The hotspots of the file options name (none without one), read and checked before any other
// work; a fault is said, naming the file, and gives nothing.
std::optional<std::vector<viewer::hotspot>> read_hotspot_file(const view_options& options) {
    if (options.hotspots.empty()) return std::vector<viewer::hotspot>();
    const std::string& path = options.hotspots;
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return fail(path, opened.failure().reason), std::nullopt;
    auto size = opened->size();
    if (!size) return fail(path, "cannot read: " + size.failure().reason), std::nullopt;
    if (*size > budgets::limit(budgets::hotspot_file_bytes))
        return fail(path, budgets::over(budgets::hotspot_file_bytes, *size)), std::nullopt;
    std::string text(static_cast<std::size_t>(*size), '\0');
    if (base::status failed = opened->read_at(0, text.data(), text.size()))
        return fail(path, failed->what == base::error::kind::end_of_file ? "changed while it was read"
                                                                        : "cannot read: " + failed->reason),
               std::nullopt;
    auto spots = viewer::read_hotspots(text);
    if (!spots) return fail(path, spots.failure().reason), std::nullopt;
    return std::move(*spots);
}

// The hotspots placed in every view of the movie's initial node; a fault is said, naming the file.
bool place_hotspots(viewer::view_movie& view, const std::vector<viewer::hotspot>& spots, const view_options& options) {
    if (spots.empty()) return true;
    const qtvr::view_node& node = view.nodes.nodes[view.nodes.initial];
    if (view.nodes.nodes.size() != 1 || !node.grid || node.grid->loop_size != 1)
        return fail(options.hotspots, "hotspots are marked on a movie of one object node of one frame a view"), false;
    const bool by_point = std::any_of(spots.begin(), spots.end(), [](const viewer::hotspot& s) { return bool(s.at); });
    if (by_point && view.cameras_fault)
        return fail(options.hotspots, "the movie's cameras cannot be read: " + base::describe(*view.cameras_fault)), false;
    auto placed = viewer::place_hotspots(spots, *node.grid, view.width, view.height, view.cameras);
    if (!placed) return fail(options.hotspots, placed.failure().reason), false;
    view.hotspots = std::move(*placed);
    return true;
}

// Writes the page (through the claim) or the folder of the movie's bytes, under the caller's
// signal watch, with the hotspots given; faults of the movie name `movie_name`.
int show_movie(const std::vector<std::uint8_t>& bytes, const std::string& movie_name, const std::string& title,
               const view_options& options, const std::vector<viewer::hotspot>& spots, const fs::path& output,
               output_claim& claim) {
    auto view = viewer::read_view_movie(bytes);
    if (!view) {
        base::error failure = view.failure();
        failure.path = movie_name;
        complain("view", "%s\n", base::terminal_safe(base::describe(failure)).c_str());
        return exit_failure;
    }
    if (!place_hotspots(*view, spots, options)) return exit_failure;
    if (const int code = size_frames(*view, options, output); code != exit_success) return code;
    const bool web = !options.web.empty();
    const int code = web ? write_web(*view, title, output, claim, options.force)
                         : write_page(*view, title, output, claim, options.force);
    if (int signal = stop_signal()) {
        claim.discard();
        end_by_signal(signal);
    }
    if (code != exit_success) return code;
    std::printf("%s\n", base::terminal_safe((web ? output / "index.html" : output).string()).c_str());
    if (options.open) {
        if (const std::string failure = open_in_browser(output.string()); !failure.empty())
            return fail(output.string(), failure);
    }
    return exit_success;
}

}  // namespace

int run_view(const view_options& asked) {
    view_options options = asked;
    const fs::path output = output_of(options, fs::path(options.movie).replace_extension(".html"));
    // Where the output goes is checked before the movie is read.
    if (std::string refusal = page_refusal(options, output, {{"movie", options.movie}}, options.force);
        !refusal.empty()) {
        complain("view", "%s\n", base::terminal_safe(refusal).c_str());
        return exit_failure;
    }
    const auto spots = read_hotspot_file(options);
    if (!spots) return exit_failure;
    auto bytes = read_movie_bytes(options.movie, options.movie);
    if (!bytes) return exit_failure;
    remove_abandoned_claims_saying(base::folder_of(output.string()), "view");
    signal_watch signals(first_interrupt::stops);
    std::optional<output_claim> claim;
    if (int code = claimed(output, options, claim); code != exit_success) return code;
    return show_movie(*bytes, options.movie, fs::path(options.movie).filename().string(), options, *spots, output, *claim);
}

int run_view_pictures(const view_options& asked, const view_pictures& pictures) {
    view_options options = asked;
    std::error_code error;
    const bool folder = pictures.inputs.size() == 1 && fs::is_directory(pictures.inputs[0], error);
    // A folder's name without its trailing slash.
    const fs::path named = folder ? fs::path(pictures.inputs[0]).lexically_normal() : fs::path(pictures.inputs[0]);
    const fs::path base = named.has_filename() ? named : named.parent_path();
    if (!folder && options.page.empty() && options.web.empty()) {
        complain("view", "picture files need -o PAGE.html or --web FOLDER\n");
        return exit_usage;
    }
    const fs::path output = output_of(options, fs::path(base.string() + ".html"));
    std::vector<named_file> inputs;
    for (const std::string& input : pictures.inputs) inputs.push_back({"picture", input});
    if (std::string refusal = page_refusal(options, output, inputs, options.force); !refusal.empty()) {
        complain("view", "%s\n", base::terminal_safe(refusal).c_str());
        return exit_failure;
    }
    const auto spots = read_hotspot_file(options);
    if (!spots) return exit_failure;
    remove_abandoned_claims_saying(base::folder_of(output.string()), "view");
    signal_watch signals(first_interrupt::stops);
    std::optional<output_claim> claim;
    if (int code = claimed(output, options, claim); code != exit_success) return code;
    // The object movie goes to a file of its own in the claim, gone again before the page is written.
    const std::string movie_name = "." + output.filename().string() + ".movie";
    int code = make_picture_movie("view", pictures.inputs, "", *claim, movie_name, pictures.rows, pictures.columns,
                                  pictures.pictures);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (code == exit_success) {
        bytes = read_movie_bytes(claim->writing_path_of(movie_name), output.string());
        if (!bytes) code = exit_failure;
    }
    quicktime::remove_file(claim->writing_path_of(movie_name));
    if (int signal = stop_signal()) {
        claim->discard();
        end_by_signal(signal);
    }
    if (code != exit_success) return code;
    return show_movie(*bytes, output.string(), base.filename().string(), options, *spots, output, *claim);
}

handler attach_view(CLI::App& app) {
    auto options = std::make_shared<view_options>();
    auto pictures = std::make_shared<view_pictures>();
    app.add_option("inputs", pictures->inputs,
                   "the QuickTime movie to play; or picture files, or one folder of them, as convert takes them")
        ->type_name("MOVIE | PICTURE... | FOLDER")
        ->required();
    app.add_option("--rows", pictures->rows, "for pictures: rows of the grid of views")
        ->check(CLI::PositiveNumber)
        ->default_val(1);
    app.add_option("--columns", pictures->columns, "for pictures: columns of the grid of views (required for them)")
        ->check(CLI::PositiveNumber);
    add_picture_options(app, pictures->pictures);
    CLI::Option* page =
            app.add_option("-o,--output", options->page, "page to write (default: the movie's name with .html)")
                    ->type_name("HTML");
    CLI::Option* web = app.add_option(
            "--web", options->web,
            "write a folder for a static web server (or the disk) instead: index.html, the player, movie.json "
            "for embedding it in other pages, one file per frame")
                               ->type_name("FOLDER")
                               ->excludes(page);
    app.add_flag("--full-size", options->full_size,
                 "a page embeds the frames as they are, not at the web size; a web folder adds them for zooming");
    app.add_flag("--force", options->force,
                 "replace the page, or the web folder (only a web folder it wrote), when one is there");
    app.add_flag("--keep-metadata", options->keep_metadata,
                 "keep the photos' Exif (the place they were shot, the camera's serial number, a thumbnail), XMP and "
                 "comments in the page's frames; without it only what shows them (the ICC profile) is kept");
    app.add_flag("--open", options->open, "open the page in the system's browser")->excludes(web);
    CLI::Option* hotspots = app.add_option("--hotspots", options->hotspots,
                   "mark the hotspots of this JSON file in every view: points of the model (a capture keeps its "
                   "views' cameras) or places in a few views, each with a label and perhaps a link")
        ->type_name("FILE.json");
    return [options, pictures, page, web, hotspots] {
        // An empty name would mean the default page, or a page beside the movie, rather than no name.
        for (const auto& [option, named] : {std::pair{web, "--web needs a folder's name"}, std::pair{page, "-o needs a page's name"},
                                            std::pair{hotspots, "--hotspots needs a file's name"}})
            if (option->count() > 0 && option->as<std::string>().empty()) {
                complain("view", "%s\n", named);
                return int(exit_usage);
            }
        if (!pictures->pictures.size.empty()) {
            options->size = parse_size(pictures->pictures.size);
            if (!options->size) {
                complain("view", "%s\n",
                         base::terminal_safe("--size " + pictures->pictures.size + ": " + size_usage).c_str());
                return int(exit_usage);
            }
        }
        if (are_pictures(pictures->inputs)) {
            if (pictures->columns == 0) {
                complain("view", "pictures need --columns\n");
                return int(exit_usage);
            }
            return run_view_pictures(*options, *pictures);
        }
        // --size alone is for a movie too: the largest size its page shows.
        picture_arguments others = pictures->pictures;
        others.size.clear();
        if (pictures->inputs.size() != 1 || picture_options_given(others) || pictures->columns != 0) {
            complain("view", "give one movie, or pictures with --columns\n");
            return int(exit_usage);
        }
        options->movie = pictures->inputs[0];
        return run_view(*options);
    };
}

}  // namespace gyrolume_cli
