#pragma once
// Answers to a host dialog: given up front (from command-line options), or asked item by item
// on a terminal with the given answers as the defaults.
#include <cstdio>
#include <string>
#include <vector>

#include "host/stand_in_host.h"

namespace host {

// The answer for the item of this kind and title (Shift-JIS, as the module writes it).
struct dialog_answer {
    std::int32_t kind;
    std::string title;
    std::string value;  // "24", "4.5", "on"/"off", or the choice's index
};

// Sets each answer on its item and confirms. An answer whose item the dialog lacks, or a
// value that does not fit its item, throws host_error: the dialog is not what was expected.
void apply_answers(dialog_content& dialog, const std::vector<dialog_answer>& answers);
dialog_responder answer_with(std::vector<dialog_answer> answers);

// Asks every item on the terminal (titles shown in UTF-8); an empty line keeps the value
// shown. Confirms when the user says yes at the end; end of input declines.
dialog_responder ask_on_terminal(std::FILE* in, std::FILE* out, std::vector<dialog_answer> defaults);

// A yes/no question on the terminal; end of input is no.
bool ask_yes_no(std::FILE* in, std::FILE* out, const std::string& question);

}  // namespace host
