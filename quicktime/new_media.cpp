// The parts of a new media that follow from its type alone.
#include <cstring>

#include "quicktime/byte_writer.h"
#include "quicktime/movie.h"

namespace quicktime {

namespace {

std::vector<std::uint8_t> handler_payload(four_char_code component_type, four_char_code subtype,
                                          const char* name) {
    byte_writer out;
    out.u32(0);  // version and flags
    out.u32(component_type);
    out.u32(subtype);
    out.u32(0);  // manufacturer
    out.u32(0);  // component flags
    out.u32(0);  // component flags mask
    out.u8(std::uint8_t(std::strlen(name)));
    out.bytes(name, std::strlen(name));
    return out.take();
}

raw_atom media_header_for(four_char_code media_type) {
    byte_writer out;
    raw_atom header;
    if (media_type == codes::vide) {
        header.type = codes::vmhd;
        out.u32(1);          // flags: no lean ahead
        out.u16(0x40);       // graphics mode: dither copy
        out.u16(0x8000);     // opcolor
        out.u16(0x8000);
        out.u16(0x8000);
    } else if (media_type == codes::soun) {
        header.type = codes::smhd;
        out.u32(0);
        out.u16(0);  // balance
        out.u16(0);
    } else {
        // Other media: a base media header holding its information atom.
        header.type = codes::gmhd;
        out.u32(24);
        out.u32(codes::gmin);
        out.u32(0);
        out.u16(0x40);
        out.u16(0x8000);
        out.u16(0x8000);
        out.u16(0x8000);
        out.u16(0);  // balance
        out.u16(0);
    }
    header.payload = out.take();
    return header;
}

}  // namespace

media new_media(four_char_code media_type, std::uint32_t time_scale) {
    media fresh;
    fresh.time_scale = time_scale;
    fresh.handler_type = media_type;
    fresh.handler = handler_payload(codes::mhlr, media_type, "Gyrolume media handler");
    fresh.media_header = media_header_for(media_type);
    fresh.data_handler = handler_payload(codes::dhlr, codes::alis, "Gyrolume alias data handler");
    fresh.references.push_back(data_reference{});
    return fresh;
}

}  // namespace quicktime
