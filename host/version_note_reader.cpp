/*
 * Finds the version text that a loaded module carries in its ELF notes. read_version_note turns
 * the handle into a link map entry, search_object finds that object in the walk over loaded ones,
 * and find_version_note parses its note segments until one yields text. Failures give an empty
 * string, the same as an absent note.
 */
#include "host/version_note_reader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "boundary/version_note.h"

namespace host {

namespace {

// Copying the bytes puts no alignment demand on the address.
std::uint32_t word_at(const unsigned char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

struct module_search {
    const link_map* module;
    std::string version;
};

int search_object(dl_phdr_info* object, std::size_t, void* context) {
    auto* search = static_cast<module_search*>(context);
    // Returning 0 continues the walk; the 1 below ends it once the module is found.
    if (object->dlpi_addr != search->module->l_addr || std::strcmp(object->dlpi_name, search->module->l_name) != 0)
        return 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum && search->version.empty(); ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* notes = reinterpret_cast<const unsigned char*>(object->dlpi_addr + segment.p_vaddr);
        search->version = find_version_note(notes, segment.p_memsz, segment.p_align == 8 ? 8 : 4);
    }
    return 1;
}

}  // namespace

std::string find_version_note(const unsigned char* notes, std::size_t size, std::size_t alignment) {
    const auto padded = [alignment](std::size_t length) { return (length + alignment - 1) / alignment * alignment; };
    constexpr std::size_t header = 12;
    while (size >= header) {
        const std::size_t name_size = word_at(notes), description_size = word_at(notes + 4);
        const std::uint32_t type = word_at(notes + 8);
        // The description and the next note each start at the alignment; each size is below
        // 2^32, so no sum can overflow a 64-bit size.
        const std::size_t description_at = padded(header + name_size);
        const std::size_t next = padded(description_at + description_size);
        // This also covers the name, which lies before the description. The last note may lack its
        // trailing padding.
        if (description_at + description_size > size) return "";
        const unsigned char* description = notes + description_at;
        if (type == version_note_type && name_size == sizeof version_note_owner &&
            std::memcmp(notes + header, version_note_owner, name_size) == 0) {
            // The zero must lie within the description, or building the string would read past it.
            const void* end = std::memchr(description, 0, description_size);
            return end ? std::string(reinterpret_cast<const char*>(description)) : "";
        }
        // Stopping here keeps the unsigned subtraction below from wrapping.
        if (next >= size) break;
        notes += next;
        size -= next;
    }
    return "";
}

std::string read_version_note(void* library) {
    link_map* module = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &module) != 0 || !module) return "";
    module_search search{module, ""};
    dl_iterate_phdr(search_object, &search);
    return search.version;
}

}  // namespace host
