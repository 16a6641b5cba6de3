/*
 * Reads a finished CLI11 app back into plain records: describe_command_line visits the program and
 * then its subcommands, describe_command gathers one command's options, and describe_option takes
 * each apart, down to the choices hidden in its type's text. extensions_of works apart from them,
 * on the value names those records carry.
 */
#include "cli/command_reference.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include "host/model/model_reading.h"
#include "photos/picture_list.h"

namespace gyrolume_cli {

namespace {

option_reference describe_option(const CLI::Option& option) {
    option_reference out;
    for (const std::string& name : option.get_snames()) out.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) out.names.push_back("--" + name);
    if (option.get_positional() && out.names.empty()) out.positional = option.get_name(true);
    out.description = option.get_description();
    out.default_value = option.get_default_str();
    out.required = option.get_required();
    // A flag takes no value, so it leaves here with no value, no choices and no repeats.
    if (option.get_items_expected_max() == 0) return out;
    out.repeats = option.get_items_expected_max() > 1;
    // CLI11 names the type, then each check's description: "TEXT:{parallel,cross}".
    const std::string type = option.get_type_name();
    out.value = type.substr(0, type.find(':'));
    // In "TEXT:{parallel,cross}" open is 4 and close 20: the first choice runs from 6 to the comma
    // at 14, the second from 15 to 20, and at becomes 21, which ends the loop. The last choice has
    // no comma after it, so min stops it at the brace.
    const std::size_t open = type.find(":{"), close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos)
        for (std::size_t at = open + 2; at <= close;) {
            std::size_t end = std::min(type.find(',', at), close);
            out.choices.push_back(type.substr(at, end - at));
            at = end + 1;
        }
    return out;
}

command_reference describe_command(const CLI::App& app) {
    command_reference out{app.get_name(), app.get_description(), {}};
    std::vector<option_reference> positionals;
    for (const CLI::Option* option : app.get_options()) {
        option_reference described = describe_option(*option);
        (described.positional.empty() ? out.options : positionals).push_back(described);
    }
    out.options.insert(out.options.end(), positionals.begin(), positionals.end());
    return out;
}

}  // namespace

std::vector<command_reference> describe_command_line(const CLI::App& app) {
    std::vector<command_reference> commands = {describe_command(app)};
    // The filter accepts every subcommand because get_subcommands without one gives only those
    // found by a parse, and nothing need have been parsed here.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.push_back(describe_command(*sub));
    return commands;
}

std::vector<std::string> extensions_of(const std::string& value) {
    // "MOVIE | PICTURE... | FOLDER": any of them.
    if (const std::size_t bar = value.find('|'); bar != std::string::npos) {
        // Dots go from the end too, so that "PICTURE..." compares equal to "PICTURE" in the
        // recursive call.
        auto trimmed = [](std::string text) {
            while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
            while (!text.empty() && text.front() == ' ') text.erase(0, 1);
            return text;
        };
        std::vector<std::string> all = extensions_of(trimmed(value.substr(0, bar)));
        for (const std::string& more : extensions_of(trimmed(value.substr(bar + 1))))
            if (std::find(all.begin(), all.end(), more) == all.end()) all.push_back(more);
        return all;
    }
    if (value == "PICTURE") return photos::picture_extensions();
    if (value == "MODEL") return host::readable_model_extensions();
    if (value == "MOVIE") return {"mov", "qt"};
    if (value == "PNG") return {"png"};
    if (value == "HTML") return {"html", "htm"};
    if (value == "MODULE") return {"so"};
    return {};
}

}  // namespace gyrolume_cli
