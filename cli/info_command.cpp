// gyrolume info: what a movie file holds, for people or, with --json, for programs.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/complaint.h"
#include "cli/subcommand.h"
#include "qtvr/movie_dump.h"
#include "quicktime/movie_file_reader.h"
#include "base/outside_text.h"
#include "viewer/page_frames.h"
#include "viewer/view_cameras.h"

namespace gyrolume_cli {

namespace {

struct info_arguments {
    std::string movie;
    bool json = false;
};

int run_info(const info_arguments& a) {
    auto m = quicktime::read_movie_file(a.movie);
    if (!m) {
        complain("info", "%s\n", base::terminal_safe(base::describe(m.failure())).c_str());
        return exit_failure;
    }
    const qtvr::dump_format format = a.json ? qtvr::dump_format::json : qtvr::dump_format::text;
    // Each video track's codec also by the name of libavcodec's decoder, which gyrolume view uses.
    std::string text = qtvr::dump_movie(*m, a.movie, format, viewer::decoder_name);
    // The cameras a capture keeps with its views, which only gyrolume reads.
    auto cameras = viewer::movie_view_cameras(*m);
    std::string said;
    if (!cameras) said = base::describe(cameras.failure());
    else if (*cameras) said = viewer::describe_view_cameras(**cameras);
    if (!said.empty() && !a.json) text += "view cameras: " + base::terminal_safe(said) + "\n";
    if (!said.empty() && a.json && text.size() >= 2)
        text.insert(text.size() - 2, std::string(", \"view_cameras\": ") + base::json_string(said));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return exit_success;
}

}  // namespace

handler attach_info(CLI::App& app) {
    auto arguments = std::make_shared<info_arguments>();
    app.add_option("movie", arguments->movie, "the movie file")->type_name("MOVIE")->required();
    app.add_flag("--json", arguments->json, "print one JSON object");
    return [arguments] { return run_info(*arguments); };
}

}  // namespace gyrolume_cli
