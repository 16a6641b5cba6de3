#pragma once
// Textures from encoded image bytes (PNG, JPEG, TGA, BMP, ... as stb_image reads them) and from
// the raw texels a model file may embed.
#include <cstddef>
#include <cstdint>

#include "host/render/texture.h"
#include "host/model/texture_reference.h"

namespace host {

// Throws texture_error when the bytes do not decode or hold more texels than the budget.
texture decode_texture(const std::uint8_t* bytes, std::size_t size);

// Texels in the order blue, green, red, alpha, rows top to bottom.
texture texture_from_bgra(int width, int height, const std::uint8_t* bgra);

}  // namespace host
