/*
 * Builds, as one string, a bash script that completes the gyrolume command line. The first element
 * of the command list stands for the program itself and supplies the options offered before a
 * subcommand is typed; each later one becomes a branch of the script's case statement. Inside a
 * branch the previous word decides first, as it may be an option waiting for its value; otherwise
 * option names or the positional argument are offered. Names, choices and extensions go into the
 * script as they stand, so they must be words that need no quoting in bash.
 */
#include "cli/bash_completion.h"

namespace gyrolume_cli {

namespace {

// The separator goes in only once the result holds text, so {"a", "b"} with "|" gives "a|b" and an
// empty list gives "".
std::string joined(const std::vector<std::string>& words, const char* separator = " ") {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : separator) + word;
    return out;
}

// Also serves as a marker: command_case compares completions with this text to find the options
// that have nothing to offer.
const std::string nothing = "COMPREPLY=()";

// The completion of a value of this kind: files with its extensions, its choices, or nothing.
std::string value_completion(const option_reference& option) {
    if (!option.choices.empty()) return "COMPREPLY=($(compgen -W \"" + joined(option.choices) + "\" -- \"$cur\"))";
    const std::vector<std::string> extensions = extensions_of(option.value);
    // The script's function takes the word being typed first and the extensions after it; called
    // with no extensions, as for a folder, it offers folders alone.
    if (!extensions.empty()) return "_gyrolume_files \"$cur\" " + joined(extensions);
    if (option.value == "FOLDER") return "_gyrolume_files \"$cur\"";  // folders only
    return nothing;
}

std::string option_names(const command_reference& command) {
    std::vector<std::string> names;
    for (const option_reference& option : command.options) names.insert(names.end(), option.names.begin(), option.names.end());
    return joined(names);
}

std::string command_case(const command_reference& command) {
    std::string text = "    " + command.name + ")\n        case $previous in\n";
    std::vector<std::string> free_values;  // options whose values are not offered
    for (const option_reference& option : command.options) {
        // An entry without names would make an empty case pattern, and an option without a value
        // does not claim the next word.
        if (option.names.empty() || option.value.empty()) continue;
        const std::string completion = value_completion(option);
        if (completion == nothing)
            free_values.insert(free_values.end(), option.names.begin(), option.names.end());
        else
            text += "            " + joined(option.names, "|") + ") " + completion + "; return ;;\n";
    }
    // These still need a branch: its return keeps the word after such an option from being
    // completed as an option name or a positional.
    if (!free_values.empty()) text += "            " + joined(free_values, "|") + ") " + nothing + "; return ;;\n";
    text += "        esac\n";
    std::string arguments = nothing;
    // Only the first positional found decides what is offered for a plain word.
    for (const option_reference& option : command.options)
        if (!option.positional.empty()) {
            arguments = value_completion(option);
            break;
        }
    // Reached in the script when no branch above has returned, so the previous word is not an
    // option that takes a value.
    text += "        if [[ $cur == -* ]]; then\n"
            "            COMPREPLY=($(compgen -W \"" + option_names(command) + "\" -- \"$cur\"))\n"
            "        else\n"
            "            " + arguments + "\n"
            "        fi ;;\n";
    return text;
}

}  // namespace

std::string bash_completion(const std::vector<command_reference>& commands) {
    std::vector<std::string> subcommands;
    // Starts at 1 because element 0 is the program itself. The list must not be empty, since its
    // front is read below.
    for (std::size_t i = 1; i < commands.size(); ++i) subcommands.push_back(commands[i].name);
    // The script lowercases a file's name before comparing, so the extensions must come in lower
    // case: CHAIR.OBJ matches obj. Splitting on newlines alone keeps names with spaces whole.
    std::string script =
        "# bash completion for gyrolume, written by its build from the command line's definitions.\n"
        "\n"
        "# Completes folders, and files whose names end in one of the extensions, in any case.\n"
        "_gyrolume_files() {\n"
        "    local cur=$1 file wanted\n"
        "    shift\n"
        "    local IFS=$'\\n'\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "    for file in $(compgen -f -- \"$cur\"); do\n"
        "        [[ -d $file ]] && continue\n"
        "        for wanted; do\n"
        "            if [[ ${file,,} == *.\"$wanted\" ]]; then\n"
        "                COMPREPLY+=(\"$file\")\n"
        "                break\n"
        "            fi\n"
        "        done\n"
        "    done\n"
        "}\n"
        "\n"
        "_gyrolume() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]} subcommand= i\n"
        "    for ((i = 1; i < COMP_CWORD; ++i)); do\n"
        "        case ${COMP_WORDS[i]} in\n"
        "        " + joined(subcommands, "|") + ") subcommand=${COMP_WORDS[i]}; break ;;\n"
        "        esac\n"
        "    done\n"
        "    case $subcommand in\n"
        "    \"\")\n"
        "        COMPREPLY=($(compgen -W \"" + joined(subcommands) + " " + option_names(commands.front()) +
        "\" -- \"$cur\")) ;;\n";
    for (std::size_t i = 1; i < commands.size(); ++i) script += command_case(commands[i]);
    script += "    esac\n"
              "}\n"
              "complete -F _gyrolume gyrolume\n";
    return script;
}

}  // namespace gyrolume_cli
