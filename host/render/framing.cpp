#include "host/render/framing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/render/vector_math.h"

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

namespace {

// Squares of these still fit a float, which the renderer's transforms need.
constexpr double largest_coordinate = 1e18;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string point(vec3 p) { return "(" + number(p.x) + ", " + number(p.y) + ", " + number(p.z) + ")"; }

bool usable(double value) { return std::isfinite(value) && std::fabs(value) <= largest_coordinate; }
bool usable(vec3 p) { return usable(p.x) && usable(p.y) && usable(p.z); }

}  // namespace

std::string framing_fault(const bounding_sphere& sphere, const camera_view& camera, host_image_size size) {
    if (!usable(sphere.centre) || !usable(sphere.radius))
        return "the model's coordinates are beyond what the renderer computes with (centre " + point(sphere.centre) +
               ", radius " + number(sphere.radius) + ")";
    if (!usable(camera.eye) || !usable(camera.target))
        return "the camera's eye " + point(camera.eye) + " or target " + point(camera.target) +
               " is beyond what the renderer computes with";
    const double distance = length(camera.eye - camera.target);
    if (distance == 0) return "the camera's eye is at its target " + point(camera.target) + ": it looks nowhere";
    // The orbit keeps the eye at `distance` from the target; the model's centre is `offset`
    // from it, so the eye comes no nearer to the centre than |distance - offset|.
    const double offset = length(sphere.centre - camera.target);
    const double nearest = std::fabs(distance - offset);
    if (nearest <= sphere.radius) return "";  // the orbit passes through the model
    const double tan_vertical = film_half_height / double(camera.zoom);
    const double pixels_per_unit_angle = size.height / 2.0 / tan_vertical;
    const double largest_pixels = sphere.radius / nearest * pixels_per_unit_angle;
    if (largest_pixels >= 0.5 && std::isfinite(largest_pixels)) return "";
    return describe_framing(sphere, camera) + " with a zoom of " + number(camera.zoom) +
           " mm: the model would be less than a pixel across in every view";
}

std::string describe_framing(const bounding_sphere& sphere, const camera_view& camera) {
    return "the model has a radius of " + number(sphere.radius) + " about " + point(sphere.centre) +
           ", and the camera orbits " + number(length(camera.eye - camera.target)) + " from its target " +
           point(camera.target);
}

}  // namespace host
