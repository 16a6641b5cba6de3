#pragma once
// The command line's definitions as plain records, read from the CLI11 app, from which the
// build writes the manual page and the shell completion.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace gyrolume_cli {

struct option_reference {
    std::vector<std::string> names;  // "-o", "--output"; none for a positional argument
    std::string positional;          // the positional argument's name
    std::string value;               // what the option takes ("MOVIE", "INT", ...); "" for a flag
    std::vector<std::string> choices;  // the only values it accepts, when it says so
    std::string description;
    std::string default_value;
    bool required = false;
    bool repeats = false;  // takes any number of values
};

struct command_reference {
    std::string name;  // "gyrolume" for the program, then each subcommand's
    std::string description;
    std::vector<option_reference> options;  // positional arguments last, in their order
};

// The program first, then its subcommands in the order the help lists them.
std::vector<command_reference> describe_command_line(const CLI::App& app);

// The file name extensions a value of this kind ends with ("MODEL", "MOVIE", "PNG", ...),
// lower case; none when it is not a file.
std::vector<std::string> extensions_of(const std::string& value);

}  // namespace gyrolume_cli
