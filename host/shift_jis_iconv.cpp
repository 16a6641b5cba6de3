/*
 * Converts code page 932 text to UTF-8 through iconv, one 256-byte buffer at a time, replacing
 * each byte that does not convert.
 */
#include "host/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace host {

std::string shift_jis_to_utf8(const std::string& text) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    // Without a converter for this pair the text comes back unconverted.
    if (converter == iconv_t(-1)) return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char buffer[256];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        std::size_t done = iconv(converter, &in, &in_left, &to, &to_left);
        out.append(buffer, to - buffer);
        // E2BIG only means that the buffer is full: the loop goes on from where in stopped. Other
        // errors, a character cut off at the end included, skip one byte, so the loop ends.
        if (done == std::size_t(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";  // U+FFFD for the byte that does not convert
            ++in;
            --in_left;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}

}  // namespace host
