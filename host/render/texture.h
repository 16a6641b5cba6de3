#pragma once
// A texture as the renderer samples it: a chain of mipmaps in linear light, sampled with
// trilinear filtering so that a texture seen from far or at a grazing angle keeps its mean
// colour from one view to the next instead of shimmering.
#include <cstdint>
#include <vector>

namespace host {

enum class texture_wrap { repeat, clamp, mirrored_repeat };

struct rgba {
    float r, g, b, a;
};

struct texture_level {
    int width = 0, height = 0;
    std::vector<std::uint16_t> texels;  // linear light, RGBA, 0..65535, rows top to bottom
};

struct texture {
    std::vector<texture_level> levels;  // level 0 full size, each next one half, down to 1 × 1
};


// What a texture's 8-bit values mean: colour in sRGB (base colour, emission), or data taken
// as they are, 0..255 for 0..1 (normals, occlusion).
enum class texel_values { srgb_colour, linear_data };

// From 8-bit RGBA rows top to bottom, alpha linear. Width and height > 0.
texture make_texture(int width, int height, const std::uint8_t* rgba8, texel_values values = texel_values::srgb_colour);

// Texture coordinates as models give them: u to the right, v upwards from the bottom row.
struct texture_coordinate {
    float u, v;
};

// The texture over a footprint whose size in level-0 texels is 2^lod, between the two
// nearest levels; lod below 0 samples level 0 bilinearly.
rgba sample_trilinear(const texture& t, texture_coordinate at, float lod, texture_wrap wrap_u, texture_wrap wrap_v);

// The level of detail of a footprint spanned by the steps of the coordinates from one sample
// to the next across (du_dx, dv_dx) and down (du_dy, dv_dy) the raster.
float texture_lod(const texture& t, float du_dx, float dv_dx, float du_dy, float dv_dy);

}  // namespace host
