#pragma once
// What a surface looks like at one raster point: its base colour and alpha there (texture
// sampled at the level of detail of the raster's footprint), and the light it sends back.
#include <vector>

#include "host/render/render_settings.h"
#include "host/render/shadow_map.h"
#include "host/render/surface_triangle.h"

namespace host {

struct model_light;
struct reflection_memo;

// What every point of one frame is shaded with.
struct frame_lighting {
    view_basis view;
    bool perspective;
    vec3 towards_light;  // unit
    const shadow_map* shadows;  // none: nothing is shadowed
    const render_settings* settings;
    const std::vector<const model_light*>* models = nullptr;  // light from the models; none: the studio's alone
};

// The base colour (rgb) and alpha at raster point (sx, sy) of a triangle, the texture filtered
// over `footprint` raster samples along each axis.
rgba surface_colour(const surface_triangle& t, const float weights[3], float sx, float sy, float footprint);

// Whether an alpha-masked surface is there at the raster point (always, for other materials).
bool surface_present(const surface_triangle& t, float sx, float sy);

// The light the surface sends towards the viewer from raster point (sx, sy); for thin glass,
// also what it lets through of the light behind it (when asked for). The samples of one pixel
// may share what their reflections' rays found in `reflections`.
vec3 shade_surface(const surface_triangle& t, float sx, float sy, float footprint, const frame_lighting& frame,
                   vec3* transmitted = nullptr, reflection_memo* reflections = nullptr);

// What is seen through solid glass (a material that refracts) from raster point (sx, sy): the
// light along the ray bent through the frame's models (host/render/model_light.h); without
// models, the studio straight behind.
vec3 seen_through(const surface_triangle& t, float sx, float sy, const frame_lighting& frame);

}  // namespace host
