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

// How the coordinates step from one sample to the next across (du_dx, dv_dx) and down
// (du_dy, dv_dy) the raster: the footprint of a sample on the texture.
struct texture_footprint {
    float du_dx, dv_dx, du_dy, dv_dy;
};

// A footprint up to this many times longer than wide keeps the detail of its width; a longer
// one blurs along its length.
constexpr int most_anisotropy = 16;

// The texture over a footprint (anisotropic filtering): trilinear taps along its longer axis at
// the level of its width, a little closer than that width, for a footprint up to most_anisotropy
// times longer than wide (a longer one is blurred along its length to that ratio).
// A round footprint is one trilinear tap at the level of its size.
rgba sample_footprint(const texture& t, texture_coordinate at, const texture_footprint& footprint, texture_wrap wrap_u,
                      texture_wrap wrap_v);

}  // namespace host
