// Reads a picture's headers from arbitrary bytes, as a run of pictures does before it passes a
// file on or decodes it: JPEG markers, the Exif orientation, PNG chunks and the profile of an
// iCCP chunk; then decodes the JPEG and PNG pictures they let through when they are small, with
// the bounds checked here, and turns the baseline JPEG ones a quarter turn by their blocks, as a photo stored turned is. The other
// formats go to libavcodec's own decoders, which its project fuzzes; they are left out here.
// Every fault must come back as an error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "photos/block_turn.h"
#include "photos/exif_orientation.h"
#include "photos/picture_decoding.h"
#include "photos/picture_inspection.h"
#include "photos/png_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const photos::byte_source source = photos::memory_source(data, size, "fuzz");
    photos::read_exif_orientation(std::vector<std::uint8_t>(data, data + size));
    auto facts = photos::inspect_picture(source);
    if (!facts) return 0;
    if (facts->format == photos::picture_format::png)
        photos::png_rgb_icc_profile(std::vector<std::uint8_t>(data, data + size), std::size_t(1) << 20);
    // Decoding is bounded by the limits too, but large pictures only make the run slow.
    const bool ours = facts->format == photos::picture_format::jpeg || facts->format == photos::picture_format::png;
    if (ours && std::uint64_t(facts->width) * facts->height <= 1u << 20) {
        photos::decode_picture(source, *facts);
        if (facts->format == photos::picture_format::jpeg)
            photos::turned_blocks(std::vector<std::uint8_t>(data, data + size), photos::orientation::quarter_clockwise);
    }
    return 0;
}
