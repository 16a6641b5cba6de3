#pragma once
// What the renderer is asked for besides the scene: the lights' strengths, supersampling,
// shadows, the background and the threads to use.
#include "boundary/host_services.h"
#include "boundary/vector_types.h"

namespace host {

struct render_settings {
    int supersampling = 2;  // samples per pixel along each axis
    // The studio's light all round (host/render/studio_environment.h), times this: 0 is none.
    float environment = 1;
    float diffuse = 0.85f;  // the distant (key) light, on a surface facing it
    bool shadows = true;    // cast by the distant light
    // Light from the model itself (host/render/model_light.h): bounced off its parts, and its
    // parts seen in its glossy and metal surfaces.
    bool model_light = true;
    host_pixel background{0.0144f, 0.0168f, 0.0222f};  // linear light: sRGB 32, 35, 41 of 255
    int threads = 0;        // 0: every usable processor
};

}  // namespace host
