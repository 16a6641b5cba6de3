#include "host/view_depth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/render/camera_projection.h"
#include "host/render/vector_math.h"

namespace host {

std::array<float, 16> projection_to_pixels(const camera_view& camera, host_image_size frame) {
    const view_basis basis = look_at(camera);
    const projection p = init_projection(camera, frame.width, frame.height);
    // Each row as a direction and a constant: row·(P - eye) = direction·P - direction·eye.
    const auto row = [&](vec3 direction, float constant) {
        return std::array<float, 4>{direction.x, direction.y, direction.z, constant - dot(direction, basis.eye)};
    };
    std::array<std::array<float, 4>, 4> rows;
    if (p.perspective) {
        // x = centre_x + scale·right/forward, y = centre_y - scale·up/forward, w = forward.
        rows[0] = row(basis.right * p.scale + basis.forward * p.centre_x, 0);
        rows[1] = row(basis.up * -p.scale + basis.forward * p.centre_y, 0);
        rows[2] = row(basis.forward, 0);
        rows[3] = rows[2];
    } else {
        rows[0] = row(basis.right * p.scale, 0);
        rows[0][3] += p.centre_x;
        rows[1] = row(basis.up * -p.scale, 0);
        rows[1][3] += p.centre_y;
        rows[2] = row(basis.forward, 0);
        rows[3] = {0, 0, 0, 1};
    }
    std::array<float, 16> out;
    for (int r = 0; r < 4; ++r) std::copy(rows[r].begin(), rows[r].end(), out.begin() + 4 * r);
    return out;
}

namespace {

constexpr int sample_spacing = 2;  // frame pixels between samples

struct sample_point {
    float x, y, depth;  // x, y in samples; depth along the axis
};

// One triangle into the samples: coverage by edge functions at each sample's centre, the depth
// interpolated as the renderer does (1/depth in perspective, depth in parallel).
void draw(const sample_point (&corner)[3], bool perspective, int columns, int rows, std::vector<float>& samples) {
    const float area = (corner[1].x - corner[0].x) * (corner[2].y - corner[0].y) -
                       (corner[2].x - corner[0].x) * (corner[1].y - corner[0].y);
    if (area == 0 || !std::isfinite(area)) return;
    const float low_x = std::min({corner[0].x, corner[1].x, corner[2].x});
    const float high_x = std::max({corner[0].x, corner[1].x, corner[2].x});
    const float low_y = std::min({corner[0].y, corner[1].y, corner[2].y});
    const float high_y = std::max({corner[0].y, corner[1].y, corner[2].y});
    const int x0 = std::max(0, int(std::ceil(low_x - 0.5f))), x1 = std::min(columns - 1, int(std::floor(high_x - 0.5f)));
    const int y0 = std::max(0, int(std::ceil(low_y - 0.5f))), y1 = std::min(rows - 1, int(std::floor(high_y - 0.5f)));
    float key[3];
    for (int i = 0; i < 3; ++i) key[i] = perspective ? 1 / corner[i].depth : corner[i].depth;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            float weight[3];
            for (int i = 0; i < 3; ++i) {
                const sample_point& a = corner[(i + 1) % 3];
                const sample_point& b = corner[(i + 2) % 3];
                weight[i] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
            }
            if (weight[0] < 0 || weight[1] < 0 || weight[2] < 0) continue;
            const float blended = weight[0] * key[0] + weight[1] * key[1] + weight[2] * key[2];
            const float depth = perspective ? 1 / blended : blended;
            float& kept = samples[std::size_t(y) * columns + x];
            kept = std::min(kept, depth);
        }
}

}  // namespace

std::vector<float> seen_depths(const std::vector<placed_mesh>& meshes, const camera_view& camera,
                                  host_image_size frame, int width, int height) {
    const float nothing = std::numeric_limits<float>::infinity();
    const int columns = (frame.width + sample_spacing - 1) / sample_spacing;
    const int rows = (frame.height + sample_spacing - 1) / sample_spacing;
    std::vector<float> samples(std::size_t(columns) * rows, nothing);
    const view_basis basis = look_at(camera);
    const projection p = init_projection(camera, frame.width, frame.height);
    std::vector<vec3> view;
    for (const placed_mesh& placed : meshes) {
        const triangle_mesh& mesh = *placed.mesh;
        view.resize(mesh.positions.size());
        for (std::size_t i = 0; i < view.size(); ++i)
            view[i] = basis.to_view(apply_to_point(placed.placement, mesh.positions[i]));
        for (const auto& triangle : mesh.triangles) {
            if (triangle[0] >= view.size() || triangle[1] >= view.size() || triangle[2] >= view.size()) continue;
            const vec3 corners[3] = {view[triangle[0]], view[triangle[1]], view[triangle[2]]};
            vec3 clipped[4], weights[4];
            const int count = p.perspective ? clip_near(corners, p.near_z, clipped, weights)
                                            : (std::copy(corners, corners + 3, clipped), 3);
            sample_point on_screen[4];
            for (int i = 0; i < count; ++i) {
                const screen_point s = to_screen(clipped[i], p);
                on_screen[i] = {s.x / sample_spacing, s.y / sample_spacing, clipped[i].z};
            }
            // The clipped polygon as a fan.
            for (int i = 1; i + 1 < count; ++i) draw({on_screen[0], on_screen[i], on_screen[i + 1]}, p.perspective, columns, rows, samples);
        }
    }
    std::vector<float> cells(std::size_t(width) * height, -nothing);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const float seen = samples[std::size_t(y) * columns + x];
            if (seen == nothing) continue;
            const int cell_x = std::min(width - 1, x * sample_spacing * width / frame.width);
            const int cell_y = std::min(height - 1, y * sample_spacing * height / frame.height);
            float& kept = cells[std::size_t(cell_y) * width + cell_x];
            kept = std::max(kept, seen);
        }
    for (float& cell : cells)
        if (cell == -nothing) cell = nothing;
    return cells;
}

}  // namespace host
