#pragma once
// The module's texts are Shift-JIS (code page 932); terminals want UTF-8.
#include <string>

namespace host {
// Bytes that are no valid code page 932 come out as U+FFFD.
std::string shift_jis_to_utf8(const std::string& text);
}
