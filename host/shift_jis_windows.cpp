#include <windows.h>

#include "host/shift_jis.h"

namespace host {

// Through UTF-16, as Windows converts; invalid bytes come out as U+FFFD there already.
std::string shift_jis_to_utf8(const std::string& text) {
    if (text.empty()) return text;
    const int wide_length = MultiByteToWideChar(932, 0, text.data(), int(text.size()), nullptr, 0);
    if (wide_length <= 0) return text;
    std::wstring wide(std::size_t(wide_length), L'\0');
    MultiByteToWideChar(932, 0, text.data(), int(text.size()), wide.data(), wide_length);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace host
