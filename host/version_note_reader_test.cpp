/*
 * Checks the version note reader on note segments built in memory and on real libraries loaded
 * with dlopen. The in-memory cases join the output of note() into segments, some deliberately
 * damaged, and expect either the exact version text or an empty string. For the real module, the
 * result is also compared with what readelf prints for the same file.
 */
#include "host/version_note_reader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "boundary/module_version.h"

namespace host {
namespace {

// One note as the linker lays it out: three words, then the name and the description, each
// starting at the alignment.
std::vector<unsigned char> note(std::uint32_t type, const std::string& name, const std::string& description,
                                std::size_t alignment = 4) {
    std::vector<unsigned char> bytes(12);
    // The sizes leave out the padding, so a reader has to round them up itself to find the next
    // part.
    const std::uint32_t words[3] = {std::uint32_t(name.size()), std::uint32_t(description.size()), type};
    std::memcpy(bytes.data(), words, sizeof words);
    auto append_padded = [&](const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Rounds up to the next multiple with zero bytes: 12 + 9 = 21 becomes 24. A finished note
        // thus ends aligned, and operator+ can put another right behind it.
        bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
    };
    append_padded(name);
    append_padded(description);
    return bytes;
}

std::vector<unsigned char> operator+(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The explicit lengths count the terminating zero, which a string made from the bare literal would
// lose.
const std::string owner("Gyrolume", 9), version("2.0.0.0", 8);

struct note_case {
    const char* what;
    std::vector<unsigned char> notes;
    std::size_t alignment;
    std::string found;
};

TEST(version_note, finds_only_a_whole_version_note_of_its_owner) {
    std::vector<unsigned char> truncated = note(1, owner, version);
    // Leaves 28 of 32 bytes, while the header still promises 8 bytes of description.
    truncated.resize(truncated.size() - 4);
    std::vector<unsigned char> huge = note(1, owner, version);
    // Rounded up to a multiple of 4 in 32 bits, this size would wrap to 0.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // a description of 4 GiB
    // In the unterminated case the description is 7 bytes and its padding byte is zero, so only
    // the stated size shows that the terminator is missing.
    const std::vector<note_case> cases = {
        {"alone", note(1, owner, version), 4, "2.0.0.0"},
        {"after another owner's note", note(3, std::string("GNU", 4), "build-id") + note(1, owner, version), 4, "2.0.0.0"},
        {"in an 8-aligned segment", note(5, std::string("GNU", 4), "property") + note(1, owner, version, 8), 8,
         "2.0.0.0"},
        {"another type", note(2, owner, version), 4, ""},
        {"another owner", note(1, std::string("Gyrolum", 8), version), 4, ""},
        {"truncated", truncated, 4, ""},
        {"a size beyond the segment", huge, 4, ""},
        {"unterminated text", note(1, owner, "2.0.0.0"), 4, ""},
        {"shorter than a header", std::vector<unsigned char>(11), 4, ""},
    };
    for (const note_case& c : cases)
        EXPECT_EQ(find_version_note(c.notes.data(), c.notes.size(), c.alignment), c.found) << c.what;
}

// readelf, an independent reader, sees the same note in the module file.
std::string readelf_notes(const char* path) {
    std::string output;
    if (std::FILE* pipe = popen(("readelf -n " + std::string(path)).c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// The module's version stays 2.0.0.0 whatever the release's.
TEST(version_note, the_loaded_module_carries_the_module_s_own_version) {
    void* module = dlopen(GYROLUME_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(read_version_note(module), "2.0.0.0");
    dlclose(module);
    // readelf shows the description as hexadecimal bytes, its terminating zero included.
    std::string bytes;
    for (const char* at = GYROLUME_MODULE_VERSION;; ++at) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(*at));
        bytes += (bytes.empty() ? "" : " ") + std::string(hex);
        if (*at == 0) break;
    }
    const std::string notes = readelf_notes(GYROLUME_MODULE);
    EXPECT_NE(notes.find("Gyrolume"), std::string::npos) << notes;
    EXPECT_NE(notes.find("description data: " + bytes), std::string::npos) << notes;
}

TEST(version_note, a_library_without_the_note_has_no_version) {
    void* library = dlopen(NOT_A_MODULE, RTLD_NOW | RTLD_LOCAL);
    // Stops here on a failed load, so that an empty version below can only come from a library
    // that did load.
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(read_version_note(library), "");
    dlclose(library);
}

}  // namespace
}  // namespace host
