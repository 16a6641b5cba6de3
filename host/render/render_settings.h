#pragma once
// What the renderer is asked for besides the scene: the lights' strengths, supersampling,
// shadows, the background and the threads to use.
#include "boundary/host_services.h"
#include "boundary/vector_types.h"

namespace host {

struct render_settings {
    int supersampling = 2;  // samples per pixel along each axis
    // The sky-and-ground light: a surface facing the horizon receives `ambient`; one facing up
    // that times sky_tint, one facing down that times ground_tint (their mean is 1).
    float ambient = 0.35f;
    vec3 sky_tint{1.2f, 1.25f, 1.35f};
    vec3 ground_tint{0.8f, 0.75f, 0.65f};
    float diffuse = 0.85f;  // the distant (key) light, on a surface facing it
    bool shadows = true;    // cast by the distant light
    host_pixel background{0.0144f, 0.0168f, 0.0222f};  // linear light: sRGB 32, 35, 41 of 255
    int threads = 0;        // 0: every usable processor
};

}  // namespace host
