/*
 * Fills the items of a host dialog from text, either from answers given up front or from lines
 * typed at a terminal. Both ways end in set_value, which parses by the item's kind and leaves the
 * item as it was when the text does not fit; apply_answers then throws, while the terminal loop
 * asks again. Items are matched by their raw Shift-JIS titles, which are converted to UTF-8 only
 * for display and error messages. The terminal responder applies its defaults before asking, so
 * they appear as the current values.
 */
#include "host/dialog_answers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "host/shift_jis.h"
#include "host/host_error.h"

namespace host {

namespace {

// The choice item's title is "label/choice 0/choice 1/...".
std::vector<std::string> split_choices(const std::string& title) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = title.find('/', start);
        // For the last part slash is npos, and substr clips the oversized count to the end of the
        // title. Even an empty title yields one part, so parts[0] exists for the callers.
        parts.push_back(title.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

bool parse_int(const std::string& text, std::int32_t& out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number. The range check below is still needed where long has
    // 64 bits.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || value < INT32_MIN || value > INT32_MAX) return false;
    out = std::int32_t(value);
    return true;
}

bool parse_float(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // Text left over, as in "4x", is refused, and so are "nan", "inf" and numbers too large for a
    // float, which strtof turns into infinity.
    if (*end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parse_bool(const std::string& text, bool& out) {
    if (text == "on" || text == "yes" || text == "y" || text == "1") return out = true, true;
    if (text == "off" || text == "no" || text == "n" || text == "0") return out = false, true;
    return false;
}

// Sets the item from text; false when the text does not fit the item.
bool set_value(dialog_item& item, const std::string& text) {
    switch (item.kind) {
    case host_item_int: return parse_int(text, item.int_value);
    case host_item_float: return parse_float(text, item.float_value);
    case host_item_bool: return parse_bool(text, item.bool_value);
    case host_item_choice: {
        std::int32_t index = 0;
        // The parts include the label, so "label/a/b" has three of them and accepts 0 and 1: index
        // 2 gives 2 + 1 >= 3 and is refused.
        if (!parse_int(text, index) || index < 0 || index + 1 >= std::int32_t(split_choices(item.title).size()))
            return false;
        item.selection = index;
        return true;
    }
    // Group markers hold no value, so an answer aimed at one is refused.
    default: return false;
    }
}

std::string value_text(const dialog_item& item) {
    char text[64];
    switch (item.kind) {
    case host_item_int: return std::to_string(item.int_value);
    case host_item_float: std::snprintf(text, sizeof text, "%g", item.float_value); return text;
    case host_item_bool: return item.bool_value ? "on" : "off";
    case host_item_choice: return std::to_string(item.selection);
    default: return "";
    }
}

// Returns false only when the input ends with nothing left to hand over; a last line without a
// newline still counts. A blank line returns true with empty text, which callers must be able to
// tell from the end of input.
bool read_line(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += char(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

}  // namespace

// The first item with the same kind and title takes the answer. Answers are applied in order, so
// those before a failing one have already changed the dialog when the exception leaves.
void apply_answers(dialog_content& dialog, const std::vector<dialog_answer>& answers) {
    for (const dialog_answer& answer : answers) {
        dialog_item* target = nullptr;
        for (dialog_item& item : dialog.items)
            if (item.kind == answer.kind && item.title == answer.title) {
                target = &item;
                break;
            }
        if (!target) throw host_error("the dialog has no item \"" + shift_jis_to_utf8(answer.title) + "\"");
        if (!set_value(*target, answer.value))
            throw host_error("\"" + answer.value + "\" does not fit the dialog item \"" +
                             shift_jis_to_utf8(answer.title) + "\"");
    }
}

dialog_responder answer_with(std::vector<dialog_answer> answers) {
    return [answers = std::move(answers)](dialog_content& dialog) {
        apply_answers(dialog, answers);
        return true;
    };
}

bool ask_yes_no(std::FILE* in, std::FILE* out, const std::string& question) {
    std::string line;
    for (;;) {
        std::fprintf(out, "%s [y/n] ", question.c_str());
        std::fflush(out);
        if (!read_line(in, line)) return false;
        bool yes = false;
        if (parse_bool(line, yes)) return yes;
    }
}

dialog_responder ask_on_terminal(std::FILE* in, std::FILE* out, std::vector<dialog_answer> defaults) {
    // The responder keeps its own copy of the defaults but only the pointers to the streams, so
    // both must stay open until it has run.
    return [in, out, defaults = std::move(defaults)](dialog_content& dialog) {
        apply_answers(dialog, defaults);
        std::fprintf(out, "%s\n", shift_jis_to_utf8(dialog.title).c_str());
        std::string indent, line;
        for (dialog_item& item : dialog.items) {
            std::string title = shift_jis_to_utf8(item.title);
            if (item.kind == host_item_group_begin) {
                std::fprintf(out, "%s%s:\n", indent.c_str(), title.c_str());
                indent += "  ";
                continue;
            }
            if (item.kind == host_item_group_end) {
                if (indent.size() >= 2) indent.resize(indent.size() - 2);
                continue;
            }
            std::string hint = item.kind == host_item_bool ? " (on/off)" : "";
            if (item.kind == host_item_choice) {
                std::vector<std::string> parts = split_choices(title);
                // The label becomes the prompt and the choices are numbered from 0, the index
                // set_value expects: "label/a/b" is shown as "label (0 a, 1 b)".
                title = parts[0];
                hint = " (";
                for (std::size_t i = 1; i < parts.size(); ++i)
                    hint += (i > 1 ? ", " : "") + std::to_string(i - 1) + " " + parts[i];
                hint += ")";
            }
            std::string unit = item.unit.empty() ? "" : " " + shift_jis_to_utf8(item.unit);
            for (;;) {
                std::fprintf(out, "%s%s%s%s [%s]: ", indent.c_str(), title.c_str(), unit.c_str(), hint.c_str(),
                             value_text(item).c_str());
                std::fflush(out);
                // Input ending here declines the dialog, but the values entered so far stay in it.
                if (!read_line(in, line)) return false;
                if (line.empty() || set_value(item, line)) break;
                std::fprintf(out, "%s  \"%s\" is not a value for this item\n", indent.c_str(), line.c_str());
            }
        }
        return ask_yes_no(in, out, "Capture with these values?");
    };
}

}  // namespace host
