#pragma once
// The two identifiers the exports deal in: the host's interface that the module serves, and
// the record that names the module's one component.
#include <cstdint>

#include "boundary/unknown.h"

// {50E47D69-8922-11D1-9A00-00C04FCC9C26} in the standard GUID layout.
extern const IID plugin_interface_id;

// True only when all 16 bytes at id equal plugin_interface_id; a null address never matches.
bool is_plugin_interface_id(const IID* id);

// 16 bytes that the host reads as four 32-bit little-endian words w0, w1, w2, w3.
struct uuid_record {
    std::uint8_t bytes[16];
};
static_assert(sizeof(uuid_record) == 16, "a uuid record is 16 bytes");

// Reads identifier text such as "7059ACA3-BCA9-460e-899E-FB8C54F1EC00" at fixed positions,
// hyphens unread: w0 = hex8(0), w1 = hex4(9) hex4(14), w2 = hex4(19) hex4(24), w3 = hex8(28),
// each word stored least significant byte first. A character that is no hexadecimal digit
// counts as 0. This is not the standard GUID byte order of the same text.
uuid_record uuid_from_text(const char (&text)[37]);

// The record naming main_component, made from its text at each request.
uuid_record component_uuid();
