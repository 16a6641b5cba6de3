#pragma once
// Paths made from a folder this process holds open (/proc/self/fd/N/NAME), which reach that very
// folder whatever is put at its name, and the names the user knows those files by: every message
// names a file as the user gave it, never by the descriptor's path.
#include <string>

namespace gyrolume_cli {

// From now on, messages name `held` (a path through a descriptor, or a folder's "/proc/self/fd/N/")
// as `as_given`.
void name_held_path(const std::string& held, const std::string& as_given);
// Forgets every held path that begins with `prefix` (a descriptor closed, its number free again).
void forget_held_paths(const std::string& prefix);
// The text with every held path named as given, the longest first; terminal: the names put in
// made safe to show (terminal_safe), for a text that is so already.
std::string as_given(const std::string& text, bool terminal = false);

}  // namespace gyrolume_cli
