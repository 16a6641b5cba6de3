#pragma once
// What gyrolume says on standard error: one line, "gyrolume COMMAND: " and then what printf's
// format makes of the rest, every file reached through a folder held open named as the user gave
// it (cli/held_paths.h).
namespace gyrolume_cli {

void complain(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace gyrolume_cli
