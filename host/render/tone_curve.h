#pragma once
// The tone curve from the renderer's linear light to what a screen shows: the identity up to a
// knee, then a shoulder that rolls the highlights off towards white instead of clipping them,
// as film (and Blender's Filmic view) does. Below the knee, where most of a model's surfaces
// lie, colours are exactly as lit, so that a texture under plain light keeps its values.
#include <cstddef>
#include <cstdint>

namespace host {

constexpr float tone_knee = 0.6f;

// Linear light ≥ 0 to linear light below 1: x up to the knee, then
// knee + (1 − knee)·(1 − e^(−(x − knee)/(1 − knee))), whose slope at the knee is 1.
float tone_curve(float linear);

// Linear light through the tone curve to 8-bit sRGB, rounded, from a table fine enough that no
// result is more than one step from the exact curve's; NaN and negative values give 0.
void linear_to_display8(const float* linear, std::uint8_t* out, std::size_t count);

}  // namespace host
