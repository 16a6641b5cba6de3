#pragma once
// How the host orients a camera: the up direction it gives a camera looking from an eye at a
// target, and the rotation that carries one viewing direction onto another together with that
// up direction, so that a light turned with it keeps its place relative to the camera.
#include "boundary/vector_types.h"

namespace host {

// The up direction of a camera whose eye lies in direction `to_eye` from its target: world +Y
// made square to the line of sight. Straight above its target a camera has the back (-Z) at
// the top of its image, straight below the front (+Z): the up directions that a front view
// tilted over the top or under the bottom about the X axis arrives at, so that an orbit passes
// the poles without a roll flip. A zero direction gives +Y.
vec3 default_up(vec3 to_eye);

// The rotation (row vectors, no translation) carrying direction `from` onto direction `to`
// and the default up of a camera in direction `from` onto that of a camera in direction `to`.
// Either direction zero: the identity.
mat4 rotation_between_directions(vec3 from, vec3 to);

}  // namespace host
