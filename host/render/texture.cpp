#include "host/render/texture.h"

#include <algorithm>
#include <cmath>

#include "host/render/srgb.h"

namespace host {

namespace {

// The clamp comes before the scaling, so the rounded result fits 16 bits: 0.5 gives 32767.5 and
// rounds to 32768.
std::uint16_t to_unit16(float value) { return std::uint16_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f)); }

// A 2 × 2 box filter in linear light; an odd last column or row folds into its neighbour.
texture_level half_of(const texture_level& big) {
    texture_level small;
    // A side that has reached 1 stays there while the other goes on halving: 4 × 1, 2 × 1, 1 × 1.
    small.width = std::max(1, big.width / 2);
    small.height = std::max(1, big.height / 2);
    small.texels.resize(std::size_t(small.width) * small.height * 4);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            // The upper bound matters when a side is 1: both reads then take texel 0, which leaves
            // the mean unchanged.
            int x0 = std::min(2 * x, big.width - 1), x1 = std::min(2 * x + 1, big.width - 1);
            int y0 = std::min(2 * y, big.height - 1), y1 = std::min(2 * y + 1, big.height - 1);
            for (int c = 0; c < 4; ++c) {
                // Widened to unsigned because four texels of 65535 plus the 2 that rounds to
                // nearest make 262142, past 16 bits.
                auto at = [&](int bx, int by) { return unsigned(big.texels[(std::size_t(by) * big.width + bx) * 4 + c]); };
                small.texels[(std::size_t(y) * small.width + x) * 4 + c] =
                    std::uint16_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    return small;
}

// i modulo size, in [0, size): one division, none for a texel inside the texture.
int modulo(int i, int size) {
    // As unsigned, a negative i becomes huge, so one comparison rejects both ends.
    if (unsigned(i) < unsigned(size)) return i;
    int m = i % size;
    return m < 0 ? m + size : m;
}

int wrap(int i, int size, texture_wrap mode) {
    switch (mode) {
        case texture_wrap::clamp:
            return std::clamp(i, 0, size - 1);
        case texture_wrap::mirrored_repeat: {
            // The pattern repeats every 2 · size texels and shows each edge texel twice: with size
            // 4, i = 4 gives 3 and i = -1 becomes 7, then 0.
            int m = modulo(i, 2 * size);
            return m < size ? m : 2 * size - 1 - m;
        }
        case texture_wrap::repeat:
        default:
            return modulo(i, size);
    }
}

// Coordinates kept to a range where float still resolves a texel (fmod is exact, and needed
// only past it), NaN and infinities to 0.
float bounded(float c) {
    // NaN fails this comparison too and goes on to the test below. The period of 4096 is even, so
    // the remainder keeps the phase of repeating and of mirroring: 4097.25 becomes 1.25.
    if (std::fabs(c) < 4096.0f) return c;
    return std::isfinite(c) ? std::fmod(c, 4096.0f) : 0;
}

// Bilinear between the four texels around the point; v counts upwards from the bottom row.
rgba sample_bilinear(const texture_level& level, texture_coordinate at, texture_wrap wrap_u, texture_wrap wrap_v) {
    const float u = bounded(at.u), v = bounded(at.v);
    // The half shift puts texel centres on whole numbers: at width 4, u = 0.375 gives x = 1, texel
    // 1 alone. 1 - v turns the upward coordinate into rows stored from the top.
    float x = u * level.width - 0.5f, y = (1 - v) * level.height - 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    // Each neighbour is wrapped by itself, so a repeating texture blends across its seam: at width
    // 4, u = 0 gives x = -0.5, half of texel 3 and half of texel 0.
    int x0 = wrap(int(fx), level.width, wrap_u), x1 = wrap(int(fx) + 1, level.width, wrap_u);
    int y0 = wrap(int(fy), level.height, wrap_v), y1 = wrap(int(fy) + 1, level.height, wrap_v);
    const std::uint16_t* row0 = level.texels.data() + std::size_t(y0) * level.width * 4;
    const std::uint16_t* row1 = level.texels.data() + std::size_t(y1) * level.width * 4;
    float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = (row0[x0 * 4 + c] * w00 + row0[x1 * 4 + c] * w10 + row1[x0 * 4 + c] * w01 + row1[x1 * 4 + c] * w11) *
                 (1.0f / 65535.0f);
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace

texture make_texture(int width, int height, const std::uint8_t* rgba8, texel_values values) {
    const bool colour = values == texel_values::srgb_colour;
    texture t;
    texture_level base;
    base.width = width;
    base.height = height;
    base.texels.resize(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        for (int c = 0; c < 3; ++c)
            base.texels[i * 4 + c] = colour ? to_unit16(srgb8_to_linear(rgba8[i * 4 + c])) : std::uint16_t(rgba8[i * 4 + c] * 257);
        base.texels[i * 4 + 3] = std::uint16_t(rgba8[i * 4 + 3] * 257);
    }
    // half_of returns a finished level before push_back can move the vector, so its reference to
    // the last level is not used after the move.
    t.levels.push_back(std::move(base));
    while (t.levels.back().width > 1 || t.levels.back().height > 1) t.levels.push_back(half_of(t.levels.back()));
    return t;
}

rgba sample_trilinear(const texture& t, texture_coordinate at, float lod, texture_wrap wrap_u, texture_wrap wrap_v) {
    const int top = int(t.levels.size()) - 1;
    // Written as a negation so that a NaN level also ends up here.
    if (!(lod > 0)) return sample_bilinear(t.levels[0], at, wrap_u, wrap_v);
    // Keeps fine + 1 below within the chain; a texture of one level returns here for every
    // positive lod.
    if (lod >= float(top)) return sample_bilinear(t.levels[top], at, wrap_u, wrap_v);
    int fine = int(lod);
    float blend = lod - float(fine);
    rgba a = sample_bilinear(t.levels[fine], at, wrap_u, wrap_v);
    rgba b = sample_bilinear(t.levels[fine + 1], at, wrap_u, wrap_v);
    return {a.r + (b.r - a.r) * blend, a.g + (b.g - a.g) * blend, a.b + (b.b - a.b) * blend, a.a + (b.a - a.a) * blend};
}

rgba sample_footprint(const texture& t, texture_coordinate at, const texture_footprint& f, texture_wrap wrap_u,
                      texture_wrap wrap_v) {
    const float w = float(t.levels[0].width), h = float(t.levels[0].height);
    const float ax = f.du_dx * w, ay = f.dv_dx * h, bx = f.du_dy * w, by = f.dv_dy * h;
    const float across = ax * ax + ay * ay, down = bx * bx + by * by;
    const float longest = std::max(across, down), shortest = std::min(across, down);
    // Not a number or no footprint at all: level 0.
    if (!(longest > 0) || !std::isfinite(longest)) return sample_trilinear(t, at, 0, wrap_u, wrap_v);
    const float major = std::sqrt(longest), minor = std::sqrt(shortest);
    // Below two texels along its length nothing is lost to one tap.
    const float ratio = minor > 0 ? major / minor : float(most_anisotropy);
    const float stretch = std::min(ratio, float(most_anisotropy));
    if (major < 2 || stretch < 1.25f) return sample_trilinear(t, at, std::log2(major), wrap_u, wrap_v);
    // Each tap as wide as the footprint, one more of them than its length holds, so that
    // neighbours overlap a little and the taps' sum is smooth along the length.
    const int taps = int(std::ceil(stretch + 0.5f));
    const float lod = std::log2(major / stretch);
    const float step_u = across >= down ? f.du_dx : f.du_dy, step_v = across >= down ? f.dv_dx : f.dv_dy;
    rgba sum{0, 0, 0, 0};
    for (int k = 0; k < taps; ++k) {
        const float along = (float(k) + 0.5f) / float(taps) - 0.5f;
        const rgba tap = sample_trilinear(t, {at.u + step_u * along, at.v + step_v * along}, lod, wrap_u, wrap_v);
        sum = {sum.r + tap.r, sum.g + tap.g, sum.b + tap.b, sum.a + tap.a};
    }
    const float k = 1.0f / float(taps);
    return {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

}  // namespace host
