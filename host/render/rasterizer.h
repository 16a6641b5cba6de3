#pragma once
// The host's software renderer: triangle meshes seen through one camera, textured, lit per
// pixel by the distant light (with its shadows) and the studio all round (dimmed by the mesh's
// ambient occlusion), supersampled, the work shared out over all usable processors. The image
// holds linear light.
#include <memory>
#include <vector>

#include "host/render/camera_projection.h"
#include "host/render/image_buffer.h"
#include "host/render/render_settings.h"
#include "host/render/camera_view.h"
#include "host/render/triangle_mesh.h"

namespace host {

struct placed_mesh {
    std::shared_ptr<const triangle_mesh> mesh;
    mat4 placement;  // local to world
};

// Renders rows [first_row, first_row + row_count) of `image` (its size fixes the frame);
// the other rows are left as they are. `towards_light` points from the scene to the light.
// The shadow map is kept from one call to the next on the same thread while the meshes (the
// same objects), their placements and the light stay the same: a mesh is never changed once
// drawn.
void render_meshes(const std::vector<placed_mesh>& meshes, const camera_view& camera, vec3 towards_light,
                   const render_settings& settings, image_buffer& image, int first_row, int row_count);

}  // namespace host
