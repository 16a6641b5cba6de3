// The module's version note (see boundary/version_note.h), placed by the linker in a PT_NOTE segment
// because its section name begins with ".note".
#include <cstddef>

#include "boundary/module_version.h"
#include "boundary/version_note.h"

namespace plugin {

namespace {

constexpr std::size_t padded(std::size_t size) { return (size + 3) / 4 * 4; }

struct version_note {
    std::uint32_t name_size = sizeof version_note_owner;
    std::uint32_t description_size = sizeof GYROLUME_MODULE_VERSION;
    std::uint32_t type = version_note_type;
    char name[padded(sizeof version_note_owner)] = {};
    char description[padded(sizeof GYROLUME_MODULE_VERSION)] = {};

    constexpr version_note() {
        for (std::size_t i = 0; i < sizeof version_note_owner; ++i) name[i] = version_note_owner[i];
        for (std::size_t i = 0; i < sizeof GYROLUME_MODULE_VERSION; ++i) description[i] = GYROLUME_MODULE_VERSION[i];
    }
};

__attribute__((section(".note.gyrolume.version"), used, aligned(4))) constexpr version_note note{};

}  // namespace

}  // namespace plugin
