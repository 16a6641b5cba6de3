// gyrolume convert: the module's object-movie writer on any linear movie.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/subcommand.h"
#include "qtvr/object_movie_writer.h"
#include "quicktime/movie_toolbox.h"
#include "win32/stand_in_control.h"

namespace gyrolume_cli {

namespace {

struct convert_arguments {
    std::string temporary, output;
    std::int16_t rows = 0, columns = 0;
};

int run_convert(const convert_arguments& a) {
    // The module ends every conversion with the system's beep; a terminal needs none.
    win32_stand_in::set_beep_handler([](unsigned) {});
    const conversion_outcome outcome = write_object_movie(a.temporary.c_str(), a.output.c_str(), a.rows, a.columns);
    if (outcome.written()) return exit_success;
    std::string detail = quicktime::last_failure_detail();
    std::fprintf(stderr, "gyrolume convert: %s from %s: %s failed with QuickTime result %d%s%s\n", a.output.c_str(),
                 a.temporary.c_str(), outcome.failed_step, int(outcome.code), detail.empty() ? "" : ": ",
                 detail.c_str());
    return exit_failure;
}

}  // namespace

handler attach_convert(CLI::App& app) {
    auto arguments = std::make_shared<convert_arguments>();
    app.add_option("temporary", arguments->temporary, "the linear movie whose frames are the views, row by row")
        ->type_name("MOVIE")
        ->required();
    app.add_option("output", arguments->output, "the object movie to write; an existing file is replaced")
        ->type_name("MOVIE")
        ->required();
    app.add_option("--rows", arguments->rows, "rows of the grid of views")->required();
    app.add_option("--columns", arguments->columns, "columns of the grid of views")->required();
    return [arguments] { return run_convert(*arguments); };
}

}  // namespace gyrolume_cli
