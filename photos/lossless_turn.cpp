#include "photos/lossless_turn.h"

#include <turbojpeg.h>

#include <memory>

#include "photos/block_turn.h"
#include "photos/byte_source.h"
#include "photos/jpeg_markers.h"

namespace photos {

namespace {

int operation_of(orientation turn) {
    switch (turn) {
        case orientation::mirrored: return TJXOP_HFLIP;
        case orientation::half_turn: return TJXOP_ROT180;
        case orientation::half_turn_mirrored: return TJXOP_VFLIP;
        case orientation::transposed: return TJXOP_TRANSPOSE;
        case orientation::quarter_clockwise: return TJXOP_ROT90;
        case orientation::transversed: return TJXOP_TRANSVERSE;
        case orientation::quarter_anticlockwise: return TJXOP_ROT270;
        case orientation::as_stored: break;
    }
    return TJXOP_NONE;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> turned_by_libjpeg_turbo(const std::vector<std::uint8_t>& jpeg,
                                                                 orientation turn) {
    std::unique_ptr<void, int (*)(tjhandle)> transformer(tjInitTransform(), tjDestroy);
    if (!transformer) return std::nullopt;
    tjtransform transform = {};
    transform.op = operation_of(turn);
    // Perfect or not at all: a partial block moved to the top or left edge would show garbage.
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjTransform(transformer.get(), jpeg.data(), jpeg.size(), 1, &out, &size, &transform, 0) != 0) {
        tjFree(out);
        return std::nullopt;
    }
    std::vector<std::uint8_t> turned(out, out + size);
    tjFree(out);
    return turned;
}

std::optional<std::vector<std::uint8_t>> turned_losslessly(const std::vector<std::uint8_t>& jpeg, orientation turn) {
    // A baseline picture is turned a block at a time; the others by libjpeg-turbo.
    auto made = turned_blocks(jpeg, turn);
    if (!made) made = turned_by_libjpeg_turbo(jpeg, turn);
    if (!made) return std::nullopt;
    std::vector<std::uint8_t> turned = std::move(*made);
    // The Exif block came over as it was: it must no longer ask for the turn just made.
    auto header = read_jpeg_header(memory_source(turned));
    if (!header) return std::nullopt;
    if (header->exif) {
        std::vector<std::uint8_t> tiff(turned.begin() + std::ptrdiff_t(header->exif->offset),
                                       turned.begin() + std::ptrdiff_t(header->exif->offset + header->exif->size));
        if (!set_upright(tiff)) return std::nullopt;
        std::copy(tiff.begin(), tiff.end(), turned.begin() + std::ptrdiff_t(header->exif->offset));
    }
    return turned;
}

}  // namespace photos
