/*
 * Fills the caller's CLI11 app with the program's description, help footer, version flags and one
 * CLI11 subcommand for each entry of the subcommand table. The exit codes and the guides' location
 * feed the footer, so the help repeats the table's own words. Nothing is parsed or run here: each
 * entry declares its options on its own sub-app and gives back a handler, to be called once
 * parsing has filled what it reads.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <string>

#include "cli/version.h"

namespace gyrolume_cli {

const std::vector<exit_code_entry>& exit_codes() {
    // Built on the first call and kept until the program ends, so references into it stay good and
    // every call sees the same entries at the same addresses.
    static const std::vector<exit_code_entry> table = {
        {exit_success, "success", "the subcommand did what it was asked; for a batch of models, every model"},
        {exit_failure, "the subcommand failed",
         "a file could not be read or written, a model or a movie was refused, a capture or a conversion failed; "
         "the message names the file and the cause, and for a batch each model that failed; running it again as "
         "it is will fail again"},
        {exit_usage, "wrong command line",
         "an unknown option, a missing or empty argument, a value out of range, a list of models that cannot be "
         "read or whose models would share a movie's name"},
        {exit_retry, "worth retrying",
         "capture only: a failure that another try may not meet (a model reader killed from outside or for want of "
         "memory, a full disk, another run's movie that appeared meanwhile), for any model of the batch; run the same "
         "command again with --skip-existing to take up what is left. A run stopped by SIGTERM, SIGHUP or SIGINT "
         "ends by that signal instead (a shell shows 128 + its number), which is as worth retrying"},
    };
    return table;
}

std::string guides_location() {
    // Adjacent literals are joined at compile time, so the macro must be a string literal, with no
    // slash at either end since both are written here.
    return "README.md and docs/ in " GYROLUME_GUIDES_FOLDER "/ under gyrolume's prefix (/usr/" GYROLUME_GUIDES_FOLDER
           "/ from the package)";
}

std::vector<handler> define_command_line(CLI::App& app) {
    app.name("gyrolume");
    app.description("QuickTime VR object movies from 3D scenes and turntable photos, and web pages that play them");
    std::string footer = "Exit codes:";
    // The entry is taken by reference because the last one is known by its address: a copy would
    // never equal back(), and the list would end in a comma instead of a full stop.
    for (const exit_code_entry& entry : exit_codes())
        footer += " " + std::to_string(int(entry.code)) + " " + entry.meaning + (&entry == &exit_codes().back() ? "." : ",");
    // The guides are installed beside the README, under the prefix the tree was installed to.
    footer += "\nGuides: " + guides_location() + "; every option: man gyrolume.";
    app.footer(footer);
    // Exactly one: a command line without a subcommand fails to parse instead of leaving no
    // handler to run.
    app.require_subcommand(1);
    const char* version_help = "show the program's version and its module's, and exit";
    app.set_version_flag("--version", version_text, version_help);
    std::vector<handler> handlers;
    for (const subcommand& entry : subcommands()) {
        CLI::App* sub = app.add_subcommand(entry.name, entry.help);
        // CLI11 does not look for an option written after a subcommand in the parent app, so
        // "gyrolume convert --version" needs the flag here too.
        sub->set_version_flag("--version", version_text, version_help);
        handlers.push_back(entry.attach(*sub));
    }
    return handlers;
}

}  // namespace gyrolume_cli
