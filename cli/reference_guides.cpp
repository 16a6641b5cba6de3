/*
 * Composes two Markdown guides, one of the command line and one of the input limits, and returns
 * them as strings without writing any file. The first is built from a list of command references
 * whose first entry is the program itself, the second from budgets::all(). Descriptions pass
 * through table_cell and names through code before they enter a table row, so that no character in
 * them breaks the table.
 */
#include "cli/reference_guides.h"

#include "budgets/budgets.h"
#include "cli/command_line.h"

namespace gyrolume_cli {

namespace {

// Where a reader of the file learns that it is written, not edited.
std::string written_by_the_build(const std::string& sources) {
    // An HTML comment stays in the Markdown source but does not show on the rendered page.
    return "<!-- Written by the build from " + sources + ": edit those, then run\n"
           "     cmake --build --preset default --target update_guides -->\n";
}

std::string sentence(std::string text) {
    // Changes only a plain a to z; the text has been through table_cell before, so it may also
    // begin with an escaping backslash, which stays.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text + ".";
}

// A code span inside a table: a bar would still end the cell, so it is escaped there too.
std::string code(const std::string& text) {
    std::string out = "`";
    // Only the bar is escaped: inside a code span the other backslashes of table_cell would show
    // as such.
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out + "`";
}

std::string usage_of(const command_reference& command) {
    std::string line = "gyrolume " + command.name + " [options]";
    for (const option_reference& option : command.options) {
        // Optional named options are covered by "[options]"; positionals and required options are
        // spelled out.
        if (option.positional.empty() && !option.required) continue;
        // A required option "--columns" with the value N reads "--columns N"; an optional,
        // repeated positional INPUT reads "[INPUT ...]". A required named option must have at
        // least one name, as back() is taken.
        std::string name = option.positional.empty() ? option.names.back() + " " + option.value : option.positional;
        if (option.repeats) name += " ...";
        line += " " + (option.required ? name : "[" + name + "]");
    }
    return line;
}

std::string option_row(const option_reference& option) {
    std::string names;
    if (option.positional.empty()) {
        for (const std::string& name : option.names) names += (names.empty() ? "" : ", ") + code(name);
    } else {
        names = code(option.positional) + (option.repeats ? " ..." : "");
    }
    // A value that only repeats the positional's name is left out, and a list of choices below
    // takes the place of the value's name.
    std::string value = option.value.empty() || option.value == option.positional ? "" : code(option.value);
    if (!option.choices.empty()) {
        value.clear();
        for (const std::string& choice : option.choices) value += (value.empty() ? "" : ", ") + code(choice);
    }
    std::string what = table_cell(option.description);
    if (option.required) what += (what.empty() ? "" : "; ") + std::string("required");
    const std::string fallback = option.default_value.empty() ? "" : code(option.default_value);
    return "| " + names + " | " + value + " | " + what + " | " + fallback + " |\n";
}

std::string with_thousands(unsigned long long amount) {
    std::string digits = std::to_string(amount), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 16777216 has eight, so
        // commas fall before the third and the sixth, giving 16,777,216. Testing i keeps one from
        // leading a number such as 123.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string table_cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Only puts the backslash in; the character itself follows from the last branch below.
        // Angle brackets become entities, so that "<name>" is not taken for a tag, and a line
        // break becomes a space, as a table row must stay on one line.
        if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']') out += '\\';
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\n') out += ' ';
        else out += c;
    }
    return out;
}

std::string readable_amount(unsigned long long amount, const std::string& unit) {
    // A prefix test, so a longer unit that begins with "bytes" counts too. Zero is kept out
    // because it divides by everything and would read "0 GiB".
    if (unit.rfind("bytes", 0) == 0 && amount) {
        static const char* const names[] = {"GiB", "MiB", "KiB"};
        for (int i = 0; i < 3; ++i) {
            const unsigned long long multiple = 1ull << (30 - 10 * i);
            // Takes the largest unit that divides without a remainder, so nothing is rounded:
            // 67108864 bytes are 64 MiB, 1572864 are 1,536 KiB, and 1000 stay a plain number.
            if (amount % multiple == 0) return with_thousands(amount / multiple) + " " + names[i];
        }
    }
    return with_thousands(amount);
}

std::string command_line_guide(const std::vector<command_reference>& commands) {
    std::string text = "# The command line\n\n" + written_by_the_build("cli/subcommands.cpp and cli/command_line.cpp");
    // The list must not be empty: its first entry is the program, and the loops over subcommands
    // start at 1.
    const command_reference& program = commands.front();
    text += "\n`gyrolume` makes " + table_cell(program.description) +
            ". Each subcommand below takes the options in its table; `gyrolume SUBCOMMAND --help` lists the "
            "same, and `man gyrolume` has them with examples.\n";
    text += "\n| subcommand | what it does |\n|---|---|\n";
    // The link targets rely on the headings written further down: "gyrolume NAME" becomes the
    // anchor "gyrolume-NAME", so the two have to change together.
    for (std::size_t i = 1; i < commands.size(); ++i)
        text += "| [" + code(commands[i].name) + "](#gyrolume-" + commands[i].name + ") | " +
                table_cell(commands[i].description) + " |\n";
    text += "\nThe program's own options, with no subcommand:\n\n| option | value | what it does | default |\n|---|---|---|---|\n";
    for (const option_reference& option : program.options) text += option_row(option);
    for (std::size_t i = 1; i < commands.size(); ++i) {
        const command_reference& command = commands[i];
        // The usage line stands in a fenced block, where Markdown marks have no effect, so it is
        // not escaped.
        text += "\n## gyrolume " + command.name + "\n\n" + sentence(table_cell(command.description)) + "\n\n```\n" +
                usage_of(command) + "\n```\n\n| option | value | what it does | default |\n|---|---|---|---|\n";
        for (const option_reference& option : command.options) text += option_row(option);
    }
    text += "\n## Exit codes\n\n| code | meaning | when |\n|---|---|---|\n";
    for (const exit_code_entry& entry : exit_codes())
        text += "| " + std::to_string(int(entry.code)) + " | " + table_cell(entry.meaning) + " | " +
                table_cell(entry.detail) + " |\n";
    return text;
}

std::string limits_guide() {
    std::string text =
        "# Limits on what an input may cost\n\n" + written_by_the_build("budgets/budgets.cpp") +
        "\nEvery file a user hands over may be hostile or simply too large, so what one input may cost is\n"
        "bounded. A refusal names the amount, the limit and the environment variable that raises it\n"
        "(`... 67108864 texels, more than the limit of 16777216 texels for one texture\n"
        "(GYROLUME_TEXTURE_TEXELS raises it)`). Each variable takes a whole number, with `K`, `M` or `G`\n"
        "for 1024, 1024² or 1024³ times it; a value of another form ends the command with exit code 1\n"
        "and a message naming the variable. `man gyrolume` lists them too.\n\n"
        "| variable | the limit of | for | default |\n|---|---|---|---:|\n";
    // The unit goes to readable_amount as well, which shows byte limits in binary units and other
    // amounts as plain numbers.
    for (const budgets::budget* each : budgets::all())
        text += "| " + code(each->variable) + " | " + table_cell(each->unit) + " | " + table_cell(each->what) + " | " +
                readable_amount(each->default_limit, each->unit) + " |\n";
    return text;
}

}  // namespace gyrolume_cli
