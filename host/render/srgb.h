#pragma once
// The sRGB transfer curve: texels and 8-bit colours are decoded to linear light once, lighting
// is computed in linear light, and the image is encoded back to 8-bit sRGB once at the end.
#include <cstddef>
#include <cstdint>

namespace host {

// The exact curve, for building tables and for colours given as fractions.
float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);

// An 8-bit sRGB value in linear light, from a table of 256.
float srgb8_to_linear(std::uint8_t encoded);

// Linear light 0..1 to 8-bit sRGB, rounded, from a table fine enough that no result is more
// than one step from the exact curve's; out-of-range values and NaN clamp (NaN to 0).
namespace srgb_detail {
constexpr int encode_steps = 16384;
extern const std::uint8_t* const encode_table;
}  // namespace srgb_detail
inline std::uint8_t linear_to_srgb8(float linear) {
    float scaled = linear * float(srgb_detail::encode_steps - 1) + 0.5f;
    int index = scaled >= float(srgb_detail::encode_steps - 1) ? srgb_detail::encode_steps - 1
                : scaled >= 0.0f                                ? int(scaled)
                                                                : 0;
    return srgb_detail::encode_table[index];
}

// The same over `count` values: a loop without branches the compiler can vectorise.
void linear_to_srgb8(const float* linear, std::uint8_t* out, std::size_t count);

}  // namespace host
