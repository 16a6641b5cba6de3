#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "cli/open_in_browser.h"
#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

// A page holds the frames as base64, a third larger; browsers refuse pages much beyond this.
constexpr std::uintmax_t max_movie_bytes = 256u << 20;

int fail(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "gyrolume view: %s: %s\n", path.c_str(), what.c_str());
    return exit_failure;
}

// Writes the web folder beside its final place under a name of its own, then renames it: never a
// partial folder.
int write_web(const viewer::view_movie& view, const std::string& title, const fs::path& folder) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder, error)))
        return fail(folder.string(), "already exists; name a folder that does not");
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    std::string pattern = (parent / ("." + folder.filename().string() + ".partial-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fail(folder.string(), std::string("cannot create: ") + std::strerror(errno));
    const fs::path partial = pattern;
    quicktime::status failed = viewer::write_web_folder(view, title, partial, [] { return true; });
    if (!failed) {
        fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec, error);
        // Never over a folder that appeared meanwhile.
        if (!error && ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0)
            error = std::error_code(errno, std::generic_category());
    }
    if (failed || error) {
        const std::string cause = failed ? failed->reason : error.message();
        fs::remove_all(partial, error);
        return fail(folder.string(), "cannot write: " + cause);
    }
    std::printf("%s\n", (folder / "index.html").string().c_str());
    return exit_success;
}

}  // namespace

int run_view(const view_options& options) {
    std::error_code error;
    const fs::path movie = options.movie;
    const std::uintmax_t size = fs::file_size(movie, error);
    if (error) return fail(options.movie, "cannot read: " + error.message());
    if (size > max_movie_bytes)
        return fail(options.movie, std::to_string(size >> 20) + " MiB is too large to embed in a page (at most " +
                                       std::to_string(max_movie_bytes >> 20) + " MiB)");
    const fs::path page = options.page.empty() ? fs::path(movie).replace_extension(".html") : fs::path(options.page);
    if (options.web.empty() && fs::equivalent(movie, page, error))
        return fail(page.string(), "the page would replace the movie itself");

    std::ifstream in(movie, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    if (!in) return fail(options.movie, std::string("cannot read: ") + std::strerror(errno));
    if (in.peek() != std::char_traits<char>::eof()) return fail(options.movie, "changed while it was read");

    auto view = viewer::read_view_movie(bytes);
    if (!view) {
        quicktime::error failure = view.failure();
        failure.path = options.movie;
        std::fprintf(stderr, "gyrolume view: %s\n", quicktime::describe(failure).c_str());
        return exit_failure;
    }
    bytes = {};
    const std::string title = movie.filename().string();
    if (!options.web.empty()) return write_web(*view, title, options.web);

    // Written beside the page under a name of its own, then renamed: never a partial page.
    const fs::path partial = page.string() + ".partial-" + std::to_string(::getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return fail(page.string(), std::string("cannot write: ") + std::strerror(errno));
        viewer::write_view_page(*view, title, [&](std::string_view piece) {
            return bool(out.write(piece.data(), std::streamsize(piece.size())));
        });
        out.close();
        if (!out) {
            const int cause = errno;
            fs::remove(partial, error);
            return fail(page.string(), std::string("cannot write: ") + std::strerror(cause));
        }
    }
    fs::rename(partial, page, error);
    if (error) {
        const std::string cause = error.message();
        fs::remove(partial, error);
        return fail(page.string(), "cannot write: " + cause);
    }
    std::printf("%s\n", page.string().c_str());
    if (options.open) {
        if (const std::string failure = open_in_browser(page.string()); !failure.empty())
            return fail(page.string(), failure);
    }
    return exit_success;
}

handler attach_view(CLI::App& app) {
    auto options = std::make_shared<view_options>();
    app.add_option("movie", options->movie, "QuickTime movie to play")->required();
    CLI::Option* page =
            app.add_option("-o,--output", options->page, "page to write (default: the movie's name with .html)");
    CLI::Option* web = app.add_option(
            "--web", options->web, "write a folder for a static web server instead: index.html, the player, one file per frame")
                               ->excludes(page);
    app.add_flag("--open", options->open, "open the page in the system's browser")->excludes(web);
    return [options] { return run_view(*options); };
}

}  // namespace gyrolume_cli
