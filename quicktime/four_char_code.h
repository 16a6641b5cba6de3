#pragma once
// Four-character codes: 32-bit values whose bytes, most significant first, are four letters.
#include <cstdint>
#include <string>

namespace quicktime {

using four_char_code = std::uint32_t;

constexpr four_char_code make_code(const char (&text)[5]) {
    return (four_char_code(std::uint8_t(text[0])) << 24) | (four_char_code(std::uint8_t(text[1])) << 16) |
           (four_char_code(std::uint8_t(text[2])) << 8) | four_char_code(std::uint8_t(text[3]));
}

// The codes the library reads or writes, in one place.
namespace codes {
// File level.
constexpr four_char_code ftyp = make_code("ftyp"), moov = make_code("moov"), mdat = make_code("mdat"),
                         free = make_code("free"), skip = make_code("skip"), wide = make_code("wide"),
                         pnot = make_code("pnot");
// Movie and track structure.
constexpr four_char_code mvhd = make_code("mvhd"), trak = make_code("trak"), tkhd = make_code("tkhd"),
                         edts = make_code("edts"), elst = make_code("elst"), mdia = make_code("mdia"),
                         mdhd = make_code("mdhd"), hdlr = make_code("hdlr"), minf = make_code("minf"),
                         dinf = make_code("dinf"), dref = make_code("dref"), stbl = make_code("stbl"),
                         udta = make_code("udta"), tref = make_code("tref"), vmhd = make_code("vmhd"),
                         smhd = make_code("smhd"), gmhd = make_code("gmhd"), gmin = make_code("gmin"),
                         cmov = make_code("cmov");
// Sample tables.
constexpr four_char_code stsd = make_code("stsd"), stts = make_code("stts"), stsc = make_code("stsc"),
                         stsz = make_code("stsz"), stco = make_code("stco"), co64 = make_code("co64"),
                         stss = make_code("stss"), ctts = make_code("ctts");
// Data references.
constexpr four_char_code alis = make_code("alis"), url = make_code("url "), rsrc = make_code("rsrc");
// Handlers and media types.
constexpr four_char_code mhlr = make_code("mhlr"), dhlr = make_code("dhlr"), vide = make_code("vide"),
                         soun = make_code("soun"), appl = make_code("appl");
// File type brand of QuickTime movies.
constexpr four_char_code qt = make_code("qt  ");
// Object movies.
constexpr four_char_code NAVG = make_code("NAVG"), ctyp = make_code("ctyp"), stna = make_code("stna"),
                         TVOD = make_code("TVOD");
// QuickTime VR 2 movies: the node and object tracks, the object image track's reference, the
// atom containers' root, the world with its nodes, a node's header and name, the object sample.
constexpr four_char_code qtvr = make_code("qtvr"), obje = make_code("obje"), pano = make_code("pano"),
                         imgt = make_code("imgt"), sean = make_code("sean"), vrsc = make_code("vrsc"),
                         vrnp = make_code("vrnp"), vrni = make_code("vrni"), nloc = make_code("nloc"),
                         ndhd = make_code("ndhd"), name = make_code("name"), obji = make_code("obji");
}  // namespace codes

// The four letters when all are printable, otherwise 0x followed by eight hex digits.
std::string code_text(four_char_code code);

// What a known code stands for, e.g. "movie header"; empty for codes the library does not know.
const char* code_meaning(four_char_code code);

}  // namespace quicktime
