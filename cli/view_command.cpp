#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "cli/open_in_browser.h"
#include "viewer/view_page.h"

namespace gyrolume_cli {
namespace {

namespace fs = std::filesystem;

// A page holds the movie as base64, a third larger; browsers refuse strings much beyond this.
constexpr std::uintmax_t max_movie_bytes = 256u << 20;

int fail(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "gyrolume view: %s: %s\n", path.c_str(), what.c_str());
    return exit_failure;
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
    if (fs::equivalent(movie, page, error)) return fail(page.string(), "the page would replace the movie itself");

    std::ifstream in(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fail(options.movie, std::string("cannot read: ") + std::strerror(errno));
    if (bytes.size() != size) return fail(options.movie, "changed while it was read");

    // Written beside the page under a name of its own, then renamed: never a partial page.
    const fs::path partial = page.string() + ".partial-" + std::to_string(::getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return fail(page.string(), std::string("cannot write: ") + std::strerror(errno));
        out << viewer::make_view_page(bytes, movie.filename().string());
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
    app.add_option("movie", options->movie, "QuickTime movie to play")->type_name("MOVIE")->required();
    app.add_option("-o,--output", options->page, "page to write (default: the movie's name with .html)")
        ->type_name("HTML");
    app.add_flag("--open", options->open, "open the page in the system's browser");
    return [options] { return run_view(*options); };
}

}  // namespace gyrolume_cli
