/*
 * Turns four-character codes into text for people: code_text spells the code itself, and
 * code_meaning looks up a short description in a fixed table. Neither function changes any state
 * or calls the other.
 */
#include "quicktime/four_char_code.h"

#include <cstdio>

namespace quicktime {

namespace {

struct known_code {
    four_char_code code;
    const char* meaning;
};

// Some declared codes, such as gmin, rsrc and mhlr, have no entry here, so code_meaning returns an
// empty string for them.
constexpr known_code known_codes[] = {
    {codes::ftyp, "file type"},
    {codes::moov, "movie"},
    {codes::mdat, "media data"},
    {codes::free, "free space"},
    {codes::skip, "skipped space"},
    {codes::wide, "reserved space for a 64-bit header"},
    {codes::pnot, "preview"},
    {codes::mvhd, "movie header"},
    {codes::trak, "track"},
    {codes::tkhd, "track header"},
    {codes::edts, "edits"},
    {codes::elst, "edit list"},
    {codes::mdia, "media"},
    {codes::mdhd, "media header"},
    {codes::hdlr, "handler reference"},
    {codes::minf, "media information"},
    {codes::dinf, "data information"},
    {codes::dref, "data references"},
    {codes::stbl, "sample table"},
    {codes::udta, "user data"},
    {codes::tref, "track references"},
    {codes::vmhd, "video media header"},
    {codes::smhd, "sound media header"},
    {codes::gmhd, "base media header"},
    {codes::cmov, "compressed movie"},
    {codes::stsd, "sample descriptions"},
    {codes::stts, "time to sample"},
    {codes::stsc, "sample to chunk"},
    {codes::stsz, "sample sizes"},
    {codes::stco, "chunk offsets"},
    {codes::co64, "64-bit chunk offsets"},
    {codes::stss, "sync samples"},
    {codes::ctts, "composition offsets"},
    {codes::alis, "alias data reference"},
    {codes::url, "URL data reference"},
    {codes::vide, "video"},
    {codes::soun, "sound"},
    {codes::NAVG, "object movie record"},
    {codes::ctyp, "controller type"},
};

}  // namespace

std::string code_text(four_char_code code) {
    // 0x6d6f6f76 gives 'm', 'o', 'o', 'v'; the fifth element ends the string.
    char letters[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    for (int i = 0; i < 4; ++i) {
        // A single byte outside 0x20 to 0x7e turns the whole code into hex. A space is inside the
        // range, so 'url ' keeps its trailing space.
        if (std::uint8_t(letters[i]) < 0x20 || std::uint8_t(letters[i]) > 0x7e) {
            // "0x", eight digits and the terminating zero take exactly 11 bytes.
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08x", unsigned(code));
            return hex;
        }
    }
    return letters;
}

const char* code_meaning(four_char_code code) {
    for (const known_code& entry : known_codes)
        if (entry.code == code) return entry.meaning;
    // The result is never null and points to a string literal, so callers neither check nor free
    // it.
    return "";
}

}  // namespace quicktime
