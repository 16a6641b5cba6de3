/*
 * Holds the host's interface identifier with the test for it, and turns identifier text into a
 * record. The text's digit groups are first joined into four words, then each word is written out
 * byte by byte; component_uuid sends its fixed text down that path.
 */
#include "boundary/identifiers.h"

#include <cstring>

const IID plugin_interface_id = {0x50E47D69, 0x8922, 0x11D1, {0x9A, 0x00, 0x00, 0xC0, 0x4F, 0xCC, 0x9C, 0x26}};

bool is_plugin_interface_id(const IID* id) {
    // The null test must come first, since memcmp may not be given a null address.
    return id != nullptr && std::memcmp(id, &plugin_interface_id, sizeof(IID)) == 0;
}

namespace {

std::uint32_t digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    return 0;
}

// count characters from position, the first most significant.
std::uint32_t hex_digits(const char* text, int position, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value * 16 + digit_value(text[position + i]);
    return value;
}

void store_little_endian(std::uint8_t* out, std::uint32_t word) {
    // Shifting gives the same bytes on any machine: 0x7059ACA3 becomes A3 AC 59 70.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

}  // namespace

uuid_record uuid_from_text(const char (&text)[37]) {
    // Four digits fill at most 16 bits, so the joined halves cannot overlap: "BCA9" and "460e"
    // give 0xBCA9460E.
    const std::uint32_t words[4] = {
        hex_digits(text, 0, 8),
        hex_digits(text, 9, 4) << 16 | hex_digits(text, 14, 4),
        hex_digits(text, 19, 4) << 16 | hex_digits(text, 24, 4),
        hex_digits(text, 28, 8),
    };
    uuid_record record;
    for (int i = 0; i < 4; ++i) store_little_endian(record.bytes + 4 * i, words[i]);
    return record;
}

uuid_record component_uuid() {
    return uuid_from_text("7059ACA3-BCA9-460e-899E-FB8C54F1EC00");
}
