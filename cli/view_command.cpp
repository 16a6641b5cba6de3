#include "cli/view_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "cli/open_in_browser.h"
#include "cli/output_checks.h"
#include "cli/signals.h"
#include "quicktime/file.h"
#include "quicktime/partial_file.h"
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
    const fs::path movie = options.movie;
    auto opened = quicktime::file::open_for_reading(options.movie);
    if (!opened) return fail(options.movie, "cannot read: " + opened.failure().reason);
    auto size = opened->size();
    if (!size) return fail(options.movie, "cannot read: " + size.failure().reason);
    if (*size > max_movie_bytes)
        return fail(options.movie, std::to_string(*size >> 20) + " MiB is too large to embed in a page (at most " +
                                       std::to_string(max_movie_bytes >> 20) + " MiB)");
    const fs::path page = options.page.empty() ? fs::path(movie).replace_extension(".html") : fs::path(options.page);
    if (std::string refusal = output_refusal(page.string()); !refusal.empty()) {
        std::fprintf(stderr, "gyrolume view: %s\n", refusal.c_str());
        return exit_failure;
    }
    if (!clashing_files({{"page", page.string()}}, {{"movie", options.movie}}).empty())
        return fail(page.string(), "the page would replace the movie itself");

    // Exactly the bytes that were measured, however the file grows meanwhile.
    std::string bytes(std::size_t(*size), '\0');
    if (quicktime::status failed = opened->read_at(0, bytes.data(), bytes.size()))
        return fail(options.movie, failed->what == quicktime::error::kind::end_of_file ? "changed while it was read"
                                                                                       : "cannot read: " + failed->reason);
    opened->close();

    signal_watch signals(first_interrupt::stops);
    {
        auto created = quicktime::partial_file::create(page.string());
        if (!created) return fail(page.string(), created.failure().reason);
        quicktime::partial_file partial = std::move(*created);
        std::optional<quicktime::error> write_failure;
        viewer::write_view_page(bytes, movie.filename().string(), [&](std::string_view piece) {
            if (stop_signal() != 0) return false;
            write_failure = partial.out().write(piece.data(), piece.size());
            return !write_failure;
        });
        if (!write_failure && stop_signal() == 0) write_failure = partial.commit();
        if (write_failure) return fail(page.string(), write_failure->reason);
    }
    // The partial page is gone by now.
    if (int signal = stop_signal()) end_by_signal(signal);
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
