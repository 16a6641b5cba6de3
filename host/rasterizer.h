#pragma once
// The host's software renderer: triangle meshes seen through one camera, with a depth buffer,
// Gouraud shading from one distant light plus ambient, supersampled anti-aliasing, and the
// image split into bands that all usable processors rasterize at once.
#include <memory>
#include <vector>

#include "host/image_buffer.h"
#include "host/scene_tree.h"

namespace host {

struct placed_mesh {
    std::shared_ptr<const triangle_mesh> mesh;
    mat4 placement;  // local to world
};

struct render_settings {
    int supersampling = 2;  // samples per pixel along each axis
    float ambient = 0.25f;
    float diffuse = 0.75f;
    host_pixel background{0.12f, 0.13f, 0.16f};
    int threads = 0;  // 0: every usable processor
};

// The vertical extent of the view: tan(half the vertical field of view) = film_half_height / zoom,
// a 35 mm camera whose zoom is its focal length in millimetres.
constexpr float film_half_height = 12.0f;

// Renders rows [first_row, first_row + row_count) of `image` (its size fixes the frame);
// the other rows are left as they are. `towards_light` points from the scene to the light.
void render_meshes(const std::vector<placed_mesh>& meshes, const camera_view& camera, vec3 towards_light,
                   const render_settings& settings, image_buffer& image, int first_row, int row_count);

}  // namespace host
