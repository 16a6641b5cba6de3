#pragma once
// Reads the version note of a loaded plug-in module (see boundary/version_note.h).
#include <cstddef>
#include <string>

namespace host {

// The version text of the first version note among the notes in `notes` (one note segment,
// whose notes are padded to `alignment`); "" when there is none or the notes are malformed.
std::string find_version_note(const unsigned char* notes, std::size_t size, std::size_t alignment);

// The version note of the module that `library`, a dlopen handle, loaded; "" when it has none.
std::string read_version_note(void* library);

}  // namespace host
