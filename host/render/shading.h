#pragma once
// Shading: the light a surface sends towards the viewer, in linear light. The distant light is
// the key, with a highlight from the material; a sky-and-ground hemisphere light fills the
// sides turned away from it, so that they keep their colour and shape.
#include "host/render/material.h"
#include "host/render/render_settings.h"
#include "host/render/vector_math.h"

namespace host {

// `normal`, `to_viewer` and `towards_light` are unit vectors, the normal on the viewer's side;
// `light_visible` is how much of the key light reaches the point (0 in full shadow).
vec3 shade(const material& surface, vec3 base_colour, vec3 normal, vec3 to_viewer, vec3 towards_light,
           float light_visible, const render_settings& settings);

}  // namespace host
