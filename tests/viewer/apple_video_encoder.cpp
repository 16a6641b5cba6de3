#include "tests/viewer/apple_video_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace apple_video {

namespace {

// An opcode carries a run of 1 to 32 blocks in its low five bits.
constexpr int max_run = 32;
constexpr std::uint8_t skip_blocks = 0x80, one_colour_blocks = 0xa0;

using block = std::array<std::uint16_t, 16>;

block block_at(const picture& p, int index) {
    const int per_row = p.width / 4;
    const int x0 = index % per_row * 4, y0 = index / per_row * 4;
    block b;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b[std::size_t(y * 4 + x)] = p.pixels[std::size_t((y0 + y) * p.width + x0 + x)];
    return b;
}

bool one_colour(const block& b) {
    return std::all_of(b.begin(), b.end(), [&](std::uint16_t c) { return c == b[0]; });
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// Two colours A and B are the four-colour form's ends: index 3 is A, index 0 is B, so the two
// blended colours between them go unused and the block stays exact.
bool two_colours(const block& b, std::uint16_t& a, std::uint16_t& other) {
    a = b[0];
    other = a;
    for (std::uint16_t c : b) {
        if (c == a || c == other) continue;
        if (other != a) return false;
        other = c;
    }
    return other != a;
}

}  // namespace

std::vector<std::uint8_t> encode_frame(const picture& frame, const picture* previous) {
    const int blocks = frame.width / 4 * (frame.height / 4);
    std::vector<std::uint8_t> out = {0xe1, 0, 0, 0};  // the chunk's tag and, filled in below, its length
    for (int i = 0; i < blocks;) {
        const block b = block_at(frame, i);
        int run = 1;
        if (previous && block_at(*previous, i) == b) {
            while (i + run < blocks && run < max_run && block_at(*previous, i + run) == block_at(frame, i + run)) ++run;
            out.push_back(std::uint8_t(skip_blocks | (run - 1)));
        } else if (one_colour(b)) {
            while (i + run < blocks && run < max_run && block_at(frame, i + run) == b) ++run;
            out.push_back(std::uint8_t(one_colour_blocks | (run - 1)));
            put16(out, b[0]);
        } else if (std::uint16_t a, other; two_colours(b, a, other)) {
            // Colour A's high bit clear, then B's set: one block of four colours.
            put16(out, a);
            put16(out, std::uint16_t(other | 0x8000));
            for (int y = 0; y < 4; ++y) {
                std::uint8_t indices = 0;
                for (int x = 0; x < 4; ++x) indices = std::uint8_t(indices << 2 | (b[std::size_t(y * 4 + x)] == a ? 3 : 0));
                out.push_back(indices);
            }
        } else {
            // Two colours with their high bits clear begin a block of sixteen.
            for (std::uint16_t c : b) put16(out, c);
        }
        i += run;
    }
    const std::size_t length = out.size();
    out[1] = std::uint8_t(length >> 16);
    out[2] = std::uint8_t(length >> 8);
    out[3] = std::uint8_t(length);
    return out;
}

}  // namespace apple_video
