#pragma once
// Text that came from a file (a model's material and texture names, a movie's name, a file
// name) shown to a person or a program: a hostile file must not be able to rewrite the user's
// terminal, nor break the JSON a program reads.
#include <string>

namespace base {

// The text with every control byte (C0, DEL, and UTF-8's C1 controls) and every byte that is not
// valid UTF-8 shown as \xNN, and a backslash as \\, so that nothing reaches the terminal as a
// command; valid UTF-8 otherwise stays as it is.
std::string terminal_safe(const std::string& text);

// The text as a JSON string, quotes included: valid UTF-8 whatever the bytes, each byte that is
// not part of a valid UTF-8 sequence replaced by U+FFFD, control characters escaped; within_html:
// <, > and & escaped too, so that the string cannot end the script element it sits in.
std::string json_string(const std::string& text, bool within_html = false);

}  // namespace base
