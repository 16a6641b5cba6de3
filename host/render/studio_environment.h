#pragma once
// The light of a small photographic studio all round the model: a large soft box overhead, a
// sky-like dome that darkens towards the horizon, and a dark floor. It is the same in every
// direction around the vertical (world +Y), so that the model looks alike from every side of
// the turntable, and it is kept as tables over the height of a direction: the light a matte
// surface gathers facing each way, and the light a glossy one reflects, blurred to a few
// sharpnesses of highlight.
#include "host/render/vector_math.h"

namespace host {

// Towards the studio's key light, a distant light from above and in front, where nothing sets
// the scene's light; its strength is render_settings' diffuse, the studio's its environment.
constexpr vec3 default_key_light{0.4f, 0.8f, 0.6f};

// The radiance seen along a unit direction, in linear light.
vec3 studio_radiance(vec3 direction);

// The light a matte surface with this unit normal receives, over π: a white surface facing it
// sends back this much.
vec3 studio_irradiance(vec3 normal);

// The studio reflected along a unit direction by a surface whose highlight has this Phong
// exponent (higher is sharper; 1 or less is as blurred as the matte light).
vec3 studio_reflection(vec3 direction, float exponent);

}  // namespace host
