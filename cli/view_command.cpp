#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string_view>
#include <system_error>
#include <vector>

#include "budgets/budgets.h"

#include "cli/open_in_browser.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "quicktime/file.h"
#include "quicktime/outside_text.h"
#include "quicktime/partial_file.h"
#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

// A page holds the frames as base64, a third larger; browsers refuse pages much beyond this.

int fail(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "gyrolume view: %s\n", quicktime::terminal_safe(path + ": " + what).c_str());
    return exit_failure;
}

// Writes the page under an unpredictable partial name beside it, then renames it into place.
int write_page(const viewer::view_movie& view, const std::string& title, const fs::path& page) {
    auto created = quicktime::partial_file::create(page.string());
    if (!created) return fail(page.string(), created.failure().reason);
    quicktime::partial_file partial = std::move(*created);
    std::optional<quicktime::error> write_failure;
    viewer::write_view_page(view, title, [&](std::string_view piece) {
        if (stop_signal() != 0) return false;
        write_failure = partial.out().write(piece.data(), piece.size());
        return !write_failure;
    });
    if (!write_failure && stop_signal() == 0) write_failure = partial.commit();
    if (write_failure) return fail(page.string(), write_failure->reason);
    return exit_success;
}

// Writes the web folder beside its final place under an unpredictable name of its own, then
// renames it into place where nothing stands: never a partial folder, also after a signal.
int write_web(const viewer::view_movie& view, const std::string& title, const fs::path& folder) {
    std::error_code probe, error;
    if (fs::exists(fs::symlink_status(folder, probe)))
        return fail(folder.string(), "already exists; name a folder that does not");
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    std::string pattern = (parent / ("." + folder.filename().string() + ".partial-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fail(folder.string(), "cannot create: " + std::error_code(errno, std::generic_category()).message());
    const fs::path partial = pattern;
    quicktime::status failed = viewer::write_web_folder(view, title, partial, folder.filename().string(),
                                                               [] { return stop_signal() == 0; });
    if (!failed && stop_signal() == 0) {
        fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec, error);
        if (!error && ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0)
            error = std::error_code(errno, std::generic_category());
    }
    if (failed || error || stop_signal() != 0) {
        // The file that failed, named within the folder, and the system's reason.
        const std::string cause = failed ? failed->reason : "cannot write: " + error.message();
        fs::remove_all(partial, error);
        if (stop_signal() == 0) return fail(folder.string(), cause);
    }
    return exit_success;
}

}  // namespace

int run_view(const view_options& options) {
    const fs::path movie = options.movie;
    auto opened = quicktime::file::open_for_reading(options.movie);
    if (!opened) return fail(options.movie, "cannot read: " + opened.failure().reason);
    auto size = opened->size();
    if (!size) return fail(options.movie, "cannot read: " + size.failure().reason);
    if (*size > budgets::limit(budgets::view_movie_bytes))
        return fail(options.movie, "too large to embed in a page: " + budgets::over(budgets::view_movie_bytes, *size));
    const bool web = !options.web.empty();
    const fs::path output = web ? fs::path(options.web)
                                : options.page.empty() ? fs::path(movie).replace_extension(".html") : fs::path(options.page);
    if (!web) {
        if (std::string refusal = output_refusal(output.string()); !refusal.empty()) {
            std::fprintf(stderr, "gyrolume view: %s\n", quicktime::terminal_safe(refusal).c_str());
            return exit_failure;
        }
        if (!clashing_files({{"page", output.string()}}, {{"movie", options.movie}}).empty())
            return fail(output.string(), "the page would replace the movie itself");
    }

    // Exactly the bytes that were measured, however the file grows meanwhile.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (quicktime::status failed = opened->read_at(0, bytes.data(), bytes.size()))
        return fail(options.movie, failed->what == quicktime::error::kind::end_of_file ? "changed while it was read"
                                                                                       : "cannot read: " + failed->reason);
    opened->close();

    auto view = viewer::read_view_movie(bytes);
    if (!view) {
        quicktime::error failure = view.failure();
        failure.path = options.movie;
        std::fprintf(stderr, "gyrolume view: %s\n", quicktime::terminal_safe(quicktime::describe(failure)).c_str());
        return exit_failure;
    }

    const std::string title = movie.filename().string();
    signal_watch signals(first_interrupt::stops);
    if (const int code = web ? write_web(*view, title, output) : write_page(*view, title, output); code != exit_success)
        return code;
    // The partial page or folder is gone by now.
    if (int signal = stop_signal()) end_by_signal(signal);
    std::printf("%s\n", (web ? output / "index.html" : output).string().c_str());
    if (options.open) {
        if (const std::string failure = open_in_browser(output.string()); !failure.empty())
            return fail(output.string(), failure);
    }
    return exit_success;
}

handler attach_view(CLI::App& app) {
    auto options = std::make_shared<view_options>();
    app.add_option("movie", options->movie, "QuickTime movie to play")->type_name("MOVIE")->required();
    CLI::Option* page =
            app.add_option("-o,--output", options->page, "page to write (default: the movie's name with .html)")
                    ->type_name("HTML");
    CLI::Option* web = app.add_option(
            "--web", options->web,
            "write a folder for a static web server (or the disk) instead: index.html, the player, movie.json "
            "for embedding it in other pages, one file per frame")
                               ->type_name("FOLDER")
                               ->excludes(page);
    app.add_flag("--open", options->open, "open the page in the system's browser")->excludes(web);
    return [options] { return run_view(*options); };
}

}  // namespace gyrolume_cli
