#include "host/framing.h"

#include <algorithm>
#include <cmath>

#include "host/vector_math.h"

namespace host {

bounding_sphere bound(const triangle_mesh& mesh) {
    if (mesh.positions.empty()) return {{0, 0, 0}, 0};
    vec3 low = mesh.positions[0], high = low;
    for (const vec3& p : mesh.positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    vec3 centre = (low + high) * 0.5f;
    float radius = 0;
    for (const vec3& p : mesh.positions) radius = std::max(radius, length(p - centre));
    return {centre, radius};
}

camera_view front_camera(const bounding_sphere& sphere, float zoom, host_image_size size) {
    // The narrower of the two fields of view decides; the sphere's silhouette from distance d
    // subtends asin(r / d), so d = r / sin(half field) with a margin.
    double tan_vertical = film_half_height / zoom;
    double tan_horizontal = tan_vertical * size.width / std::max(1, size.height);
    double half_field = std::atan(std::min(tan_vertical, tan_horizontal));
    float radius = sphere.radius > 0 ? sphere.radius : 1.0f;
    float distance = float(radius / std::sin(half_field) * 1.08);
    return {sphere.centre + vec3{0, 0, distance}, sphere.centre, {0, 1, 0}, zoom, perspective_mode};
}

}  // namespace host
