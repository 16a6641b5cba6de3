/*
 * Walks a byte string one UTF-8 sequence at a time and rewrites it for a terminal or for JSON.
 * Both writers ask the same helper for the length of the sequence at the current position; they
 * take 0 as one bad byte, replace it and try again at the next, so each step moves forward.
 */
#include "base/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace base {

namespace {

// The length of the valid UTF-8 sequence that starts at text[at] (1 for ASCII), or 0 when the
// bytes there are not one: overlong forms, surrogates and values past U+10FFFF are not.
std::size_t utf8_length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t value;
    // Leads 0x80 to 0xc1 are continuation bytes or could start only overlong pairs, and 0xf5
    // upwards would pass U+10FFFF, so these give 0.
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, value = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, value = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, value = lead & 0x07u;
    else return 0;
    // Must come before the loop, which reads length - 1 bytes past the lead.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        value = value << 6 | (byte(at + i) & 0x3fu);
    }
    // The smallest value that needs each length, indexed by length: 0xe0 0x80 0xaf decodes to
    // 0x2f, below 0x800, and is refused as overlong.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    return length;
}

// form must take one unsigned int; the longer one used here gives six characters and the
// terminator, within the 8.
std::string hex_escape(std::uint8_t byte, const char* form) {
    char text[8];
    std::snprintf(text, sizeof text, form, unsigned(byte));
    return text;
}

}  // namespace

std::string terminal_safe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::uint8_t lead = std::uint8_t(text[at]);
        const std::size_t length = utf8_length(text, at);
        // C1 controls are U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = length == 2 && lead == 0xc2 && std::uint8_t(text[at + 1]) < 0xa0;
        if (length == 0 || c1 || lead < 0x20 || lead == 0x7f) {
            // A C1 control is a valid pair, so both its bytes are shown; the other cases here take
            // one byte.
            for (std::size_t i = 0; i < (c1 ? 2 : 1); ++i) out += hex_escape(std::uint8_t(text[at + i]), "\\x%02x");
            at += c1 ? 2 : 1;
        } else if (lead == '\\') {
            out += "\\\\";
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string json_string(const std::string& text, bool within_html) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::uint8_t lead = std::uint8_t(text[at]);
        const std::size_t length = utf8_length(text, at);
        if (length == 0) {
            out += "\xef\xbf\xbd";  // U+FFFD
            ++at;
            continue;
        }
        if (lead == '"' || lead == '\\') out += '\\', out += char(lead);
        else if (lead < 0x20 || lead == 0x7f || (within_html && (lead == '<' || lead == '>' || lead == '&')))
            out += hex_escape(lead, "\\u%04x");
        else out.append(text, at, length);
        at += length;
    }
    return out + "\"";
}

}  // namespace base
