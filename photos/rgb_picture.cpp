/*
 * Turns and mirrors a decoded picture by going through the upright result row by row and fetching
 * the stored pixel that belongs at each place. The result is a new picture with as many bytes, the
 * colour profile carried over and the sides exchanged where the orientation swaps them.
 */
#include "photos/rgb_picture.h"

#include <cstring>

namespace photos {

rgb_picture turned_upright(const rgb_picture& stored, orientation turn) {
    if (turn == orientation::as_stored) return stored;
    const std::uint32_t w = stored.width, h = stored.height;
    rgb_picture upright;
    upright.width = swaps_sides(turn) ? h : w;
    upright.height = swaps_sides(turn) ? w : h;
    upright.profile = stored.profile;
    upright.pixels.resize(stored.pixels.size());
    // For each upright pixel (x, y), the stored pixel (sx, sy) that stands there.
    for (std::uint32_t y = 0; y < upright.height; ++y) {
        for (std::uint32_t x = 0; x < upright.width; ++x) {
            std::uint32_t sx = x, sy = y;
            // w and h are the stored sides. A 3 x 2 picture under quarter_clockwise becomes 2 x 3,
            // and its (0, 0) is fetched from stored (0, 1), the bottom left.
            switch (turn) {
                case orientation::as_stored: break;
                case orientation::mirrored: sx = w - 1 - x; break;
                case orientation::half_turn: sx = w - 1 - x; sy = h - 1 - y; break;
                case orientation::half_turn_mirrored: sy = h - 1 - y; break;
                case orientation::transposed: sx = y; sy = x; break;
                case orientation::quarter_clockwise: sx = y; sy = h - 1 - x; break;
                case orientation::transversed: sx = w - 1 - y; sy = h - 1 - x; break;
                case orientation::quarter_anticlockwise: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&upright.pixels[(std::size_t(y) * upright.width + x) * 3],
                        &stored.pixels[(std::size_t(sy) * w + sx) * 3], 3);
        }
    }
    return upright;
}

}  // namespace photos
