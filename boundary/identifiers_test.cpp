/*
 * Checks the identifiers byte by byte, because the host sees them as raw memory. The first tests
 * cover plugin_interface_id and its comparison; the rest cover the text conversion, through
 * bytes_of, for word order, letter case, non-digits, hyphens and the place of each group.
 */
#include "boundary/identifiers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// uuid_record has no == of its own; an array can be compared by EXPECT_EQ, which also prints the
// bytes on failure.
std::array<std::uint8_t, 16> bytes_of(const uuid_record& record) {
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), record.bytes, 16);
    return bytes;
}

TEST(identifiers, plugin_interface_id_has_the_host_bytes) {
    const std::uint8_t expected[16] = {0x69, 0x7D, 0xE4, 0x50, 0x22, 0x89, 0xD1, 0x11,
                                       0x9A, 0x00, 0x00, 0xC0, 0x4F, 0xCC, 0x9C, 0x26};
    EXPECT_EQ(std::memcmp(&plugin_interface_id, expected, 16), 0);
}

TEST(identifiers, matches_only_all_sixteen_bytes) {
    EXPECT_TRUE(is_plugin_interface_id(&plugin_interface_id));
    EXPECT_FALSE(is_plugin_interface_id(nullptr));
    for (int byte = 0; byte < 16; ++byte) {
        // A fresh copy each round, so exactly one byte differs from the true identifier.
        IID other = plugin_interface_id;
        reinterpret_cast<std::uint8_t*>(&other)[byte] ^= 0x01;
        EXPECT_FALSE(is_plugin_interface_id(&other)) << "byte " << byte;
    }
}

TEST(identifiers, component_uuid_has_its_word_order_not_the_guid_order) {
    // The second word is 0xBCA9460E, stored 0E 46 A9 BC; the GUID layout would give A9 BC 0E 46.
    const std::array<std::uint8_t, 16> expected = {0xA3, 0xAC, 0x59, 0x70, 0x0E, 0x46, 0xA9, 0xBC,
                                                   0x8C, 0xFB, 0x9E, 0x89, 0x00, 0xEC, 0xF1, 0x54};
    EXPECT_EQ(bytes_of(component_uuid()), expected);
}

TEST(identifiers, conversion_ignores_case) {
    EXPECT_EQ(bytes_of(uuid_from_text("7059acA3-bCa9-460E-899e-fb8c54F1eC00")),
              bytes_of(uuid_from_text("7059ACA3-BCA9-460E-899E-FB8C54F1EC00")));
    EXPECT_EQ(bytes_of(uuid_from_text("abcdef01-0000-0000-0000-000000000000")),
              bytes_of(uuid_from_text("ABCDEF01-0000-0000-0000-000000000000")));
}

TEST(identifiers, conversion_counts_a_non_digit_as_zero) {
    // 'G', 'g', ' ', '/' and ':' sit just outside the digit ranges.
    const std::array<std::uint8_t, 16> expected = {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // '@' and '`' come just before 'A' and 'a'. Only the leading 1 counts, so the first word is
    // 0x10000000 and its 0x10 lands in the fourth byte.
    EXPECT_EQ(bytes_of(uuid_from_text("1Gg /:@`-0000-0000-0000-000000000000")), expected);
}

TEST(identifiers, conversion_never_reads_the_hyphens) {
    // An F stands at positions 8, 13, 18 and 23; reading any of them as a digit would change a
    // word.
    EXPECT_EQ(bytes_of(uuid_from_text("7059ACA3FBCA9F460eF899EFFB8C54F1EC00")), bytes_of(component_uuid()));
}

TEST(identifiers, conversion_places_each_group) {
    // All sixteen bytes differ, so a group or byte put in the wrong place shows up.
    const std::array<std::uint8_t, 16> expected = {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
                                                   0x0c, 0x0b, 0x0a, 0x09, 0x10, 0x0f, 0x0e, 0x0d};
    // The second group is w1's high half, the fourth group w2's high half.
    EXPECT_EQ(bytes_of(uuid_from_text("01020304-0708-0506-090A-0B0C0D0E0F10")), expected);
}

}  // namespace
