#pragma once
// Where a camera stands and how it projects, as the renderer takes it.
#include <cstdint>

#include "boundary/vector_types.h"

namespace host {

// How a camera projects: the mode the module asks for is perspective; anything else is a
// parallel projection, which is what a new camera object starts with.
constexpr std::int32_t perspective_mode = 2;
constexpr std::int32_t parallel_mode = 0;

// A camera as the renderer sees it, in world coordinates.
struct camera_view {
    vec3 eye, target, up;
    float zoom;
    std::int32_t mode;
};

}  // namespace host
