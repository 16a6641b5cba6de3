#pragma once
// Textures from encoded image bytes (PNG, JPEG, TGA, BMP, ... as stb_image reads them) and from
// the raw texels a model file may embed.
#include <cstddef>
#include <cstdint>

#include "host/render/texture.h"
#include "host/model/texture_reference.h"

namespace host {

// The bytes a decoded texture of width x height takes, with its chain of mipmaps.
std::uint64_t decoded_texture_bytes(std::int64_t width, std::int64_t height);
std::uint64_t decoded_texture_bytes(const texture& decoded);

// Throws texture_error when the bytes do not decode, hold more texels than the budget, or (a
// PNG) hide more data than their header claims, or when decoding them would take the decoded
// textures of the model beyond their budget, `decoded_so_far` bytes being taken already.
// `values` says what the bytes mean: colour in sRGB, or data kept as they are.
texture decode_texture(const std::uint8_t* bytes, std::size_t size, std::uint64_t decoded_so_far = 0,
                       texel_values values = texel_values::srgb_colour);

// Texels in the order blue, green, red, alpha, rows top to bottom.
texture texture_from_bgra(int width, int height, const std::uint8_t* bgra, std::uint64_t decoded_so_far = 0,
                          texel_values values = texel_values::srgb_colour);

}  // namespace host
