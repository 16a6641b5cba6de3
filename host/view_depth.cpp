#include "host/view_depth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "host/render/camera_projection.h"
#include "host/render/vector_math.h"
#include "host/render/worker_pool.h"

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

// Frame pixels between samples: two at the least, so that no surface a few pixels wide slips
// between them, and at most a quarter of a cell, so that each cell has sixteen samples or more;
// a large frame's cells are large (at most 64 across), and sampling them every two pixels cost a
// capture at 1280x720 a sixth of its time.
int sample_spacing_for(host_image_size frame, int width, int height) {
    const int cell = std::min(frame.width / std::max(1, width), frame.height / std::max(1, height));
    return std::max(2, cell / 4);
}

struct sample_point {
    float x, y, depth;  // x, y in samples; depth along the axis
};

// A triangle set up for its samples: its box of samples, each corner's weight as a plane over
// them (weight = a·x + b·y + c) and the depth key each corner carries (1/depth in perspective,
// depth in parallel), interpolated as the renderer does.
struct screen_triangle {
    int x0, x1, y0, y1;
    float a[3], b[3], c[3], key[3];
};

// Set up for the samples of a columns x rows image; false for a triangle that covers none.
bool set_up(const sample_point (&corner)[3], bool perspective, int columns, int rows, screen_triangle& out) {
    const float area = (corner[1].x - corner[0].x) * (corner[2].y - corner[0].y) -
                       (corner[2].x - corner[0].x) * (corner[1].y - corner[0].y);
    if (area == 0 || !std::isfinite(area)) return false;
    const float low_x = std::min({corner[0].x, corner[1].x, corner[2].x});
    const float high_x = std::max({corner[0].x, corner[1].x, corner[2].x});
    const float low_y = std::min({corner[0].y, corner[1].y, corner[2].y});
    const float high_y = std::max({corner[0].y, corner[1].y, corner[2].y});
    out.x0 = std::max(0, int(std::ceil(low_x - 0.5f)));
    out.x1 = std::min(columns - 1, int(std::floor(high_x - 0.5f)));
    out.y0 = std::max(0, int(std::ceil(low_y - 0.5f)));
    out.y1 = std::min(rows - 1, int(std::floor(high_y - 0.5f)));
    if (out.x0 > out.x1 || out.y0 > out.y1) return false;
    for (int i = 0; i < 3; ++i) {
        const sample_point& p = corner[(i + 1) % 3];
        const sample_point& q = corner[(i + 2) % 3];
        out.a[i] = -(q.y - p.y) / area;
        out.b[i] = (q.x - p.x) / area;
        out.c[i] = -(out.a[i] * p.x + out.b[i] * p.y);
        out.key[i] = perspective ? 1 / corner[i].depth : corner[i].depth;
    }
    return true;
}

// The triangle's samples in rows [first_row, end_row), each keeping the nearest depth.
void draw(const screen_triangle& t, bool perspective, int columns, int first_row, int end_row, std::vector<float>& samples) {
    for (int y = std::max(t.y0, first_row); y <= std::min(t.y1, end_row - 1); ++y)
        for (int x = t.x0; x <= t.x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            float weight[3];
            for (int i = 0; i < 3; ++i) weight[i] = t.a[i] * px + t.b[i] * py + t.c[i];
            if (weight[0] < 0 || weight[1] < 0 || weight[2] < 0) continue;
            const float blended = weight[0] * t.key[0] + weight[1] * t.key[1] + weight[2] * t.key[2];
            const float depth = perspective ? 1 / blended : blended;
            float& kept = samples[std::size_t(y) * columns + x];
            kept = std::min(kept, depth);
        }
}

}  // namespace

std::vector<float> seen_depths(const std::vector<placed_mesh>& meshes, const camera_view& camera,
                                  host_image_size frame, int width, int height, bool on_this_thread_only) {
    const float nothing = std::numeric_limits<float>::infinity();
    const int sample_spacing = sample_spacing_for(frame, width, height);
    const int columns = (frame.width + sample_spacing - 1) / sample_spacing;
    const int rows = (frame.height + sample_spacing - 1) / sample_spacing;
    std::vector<float> samples(std::size_t(columns) * rows, nothing);
    const view_basis basis = look_at(camera);
    const projection p = init_projection(camera, frame.width, frame.height);
    // On the worker pool: the vertices in the view, in slices; the triangles on the screen, in
    // slices of the meshes' triangles, each slice listing its own in the bands of rows they reach
    // into; then the samples, band by band, each drawing the slices' triangles in their order.
    // Alone, the pool is not touched at all: the renderer may be running a job on it.
    const auto run = [on_this_thread_only](int count, const std::function<void(int)>& task) {
        if (on_this_thread_only) {
            for (int i = 0; i < count; ++i) task(i);
            return;
        }
        worker_pool& pool = worker_pool::shared();
        pool.run(count, pool.worker_count() + 1, task);
    };
    const int band_rows = std::max(4, rows / 16);
    const int bands = (rows + band_rows - 1) / band_rows;
    struct slice {
        std::size_t mesh, begin, end;
    };
    constexpr std::size_t slice_size = 4096;
    std::vector<slice> vertex_slices, triangle_slices;
    std::vector<std::vector<vec3>> views(meshes.size());
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const triangle_mesh& mesh = *meshes[m].mesh;
        views[m].resize(mesh.positions.size());
        for (std::size_t b = 0; b < mesh.positions.size(); b += slice_size)
            vertex_slices.push_back({m, b, std::min(mesh.positions.size(), b + slice_size)});
        for (std::size_t b = 0; b < mesh.triangles.size(); b += slice_size)
            triangle_slices.push_back({m, b, std::min(mesh.triangles.size(), b + slice_size)});
    }
    run(int(vertex_slices.size()), [&](int index) {
        const slice& piece = vertex_slices[std::size_t(index)];
        const placed_mesh& placed = meshes[piece.mesh];
        for (std::size_t i = piece.begin; i < piece.end; ++i)
            views[piece.mesh][i] = basis.to_view(apply_to_point(placed.placement, placed.mesh->positions[i]));
    });
    struct set_up_slice {
        std::vector<screen_triangle> triangles;
        std::vector<std::vector<std::uint32_t>> in_band;  // for each band, indices into triangles
    };
    std::vector<set_up_slice> set_up_slices(triangle_slices.size());
    run(int(triangle_slices.size()), [&](int index) {
        const slice& piece = triangle_slices[std::size_t(index)];
        const std::vector<vec3>& view = views[piece.mesh];
        const auto& mesh_triangles = meshes[piece.mesh].mesh->triangles;
        set_up_slice& out = set_up_slices[std::size_t(index)];
        out.triangles.reserve(piece.end - piece.begin);
        out.in_band.resize(std::size_t(bands));
        for (std::size_t k = piece.begin; k < piece.end; ++k) {
            const auto& triangle = mesh_triangles[k];
            if (triangle[0] >= view.size() || triangle[1] >= view.size() || triangle[2] >= view.size()) continue;
            const vec3 corners[3] = {view[triangle[0]], view[triangle[1]], view[triangle[2]]};
            vec3 clipped[4], weights[4];
            // Only a triangle that reaches behind the near plane is clipped.
            const bool in_front = corners[0].z >= p.near_z && corners[1].z >= p.near_z && corners[2].z >= p.near_z;
            const int count = p.perspective && !in_front ? clip_near(corners, p.near_z, clipped, weights)
                                                         : (std::copy(corners, corners + 3, clipped), 3);
            sample_point on_screen[4];
            for (int i = 0; i < count; ++i) {
                const screen_point s = to_screen(clipped[i], p);
                on_screen[i] = {s.x / sample_spacing, s.y / sample_spacing, clipped[i].z};
            }
            // The clipped polygon as a fan.
            for (int i = 1; i + 1 < count; ++i) {
                screen_triangle t;
                if (!set_up({on_screen[0], on_screen[i], on_screen[i + 1]}, p.perspective, columns, rows, t)) continue;
                const auto at = std::uint32_t(out.triangles.size());
                out.triangles.push_back(t);
                for (int band = t.y0 / band_rows; band <= t.y1 / band_rows; ++band) out.in_band[std::size_t(band)].push_back(at);
            }
        }
    });
    run(bands, [&](int band) {
        const int first = band * band_rows, end = std::min(rows, first + band_rows);
        for (const set_up_slice& piece : set_up_slices)
            for (std::uint32_t i : piece.in_band[std::size_t(band)]) draw(piece.triangles[i], p.perspective, columns, first, end, samples);
    });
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
