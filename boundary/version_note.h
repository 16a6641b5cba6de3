#pragma once
// The native module's version as an ELF note, its counterpart of the Windows version resource.
// The loader maps the note with the module, so a host reads the version from the loaded module
// without calling into it or looking up a symbol: the exports stay the seven entry points.
// A note is three 32-bit words (name size, description size, type), then the name and the
// description, each padded to the note segment's alignment.
#include <cstdint>

constexpr char version_note_owner[] = "Gyrolume";  // the note's name, with its terminating zero
constexpr std::uint32_t version_note_type = 1;       // description: the version text, zero-terminated
