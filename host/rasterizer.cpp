#include "host/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "host/processor_count.h"
#include "host/vector_math.h"
#include "host/worker_pool.h"

namespace host {

namespace {

// Look-at: an orthonormal basis with the camera at the origin looking along +forward.
struct view_basis {
    vec3 eye, right, up, forward;
    vec3 to_view(vec3 p) const {
        vec3 d = p - eye;
        return {dot(d, right), dot(d, up), dot(d, forward)};
    }
};

view_basis look_at(const camera_view& camera) {
    vec3 forward = unit(camera.target - camera.eye);
    if (length(forward) == 0) forward = {0, 0, -1};
    vec3 right = unit(cross(forward, camera.up));
    if (length(right) == 0) right = unit(cross(forward, std::fabs(forward.y) < 0.9f ? vec3{0, 1, 0} : vec3{0, 0, 1}));
    return {camera.eye, right, cross(right, forward), forward};
}

// Perspective or parallel projection onto the supersampled raster.
struct projection {
    bool perspective;
    float scale;  // raster units per view unit at depth 1 (perspective) or at any depth (parallel)
    float centre_x, centre_y;
    float near_z;  // the near clipping plane
};

projection init_projection(const camera_view& camera, int raster_width, int raster_height) {
    float zoom = camera.zoom > 0 ? camera.zoom : 35.0f;
    float distance = length(camera.target - camera.eye);
    projection p;
    p.perspective = camera.mode == perspective_mode;
    p.centre_x = raster_width * 0.5f;
    p.centre_y = raster_height * 0.5f;
    // Half the raster height spans tan(half fov) = film_half_height / zoom at depth 1.
    float half_extent = film_half_height / zoom;
    if (!p.perspective) half_extent *= distance > 0 ? distance : 1.0f;
    p.scale = raster_height * 0.5f / half_extent;
    p.near_z = std::max(distance * 1e-3f, 1e-4f);
    return p;
}

struct view_vertex {
    vec3 position;  // view space
    vec3 colour;    // lit
};

// A screen-space triangle: raster x, y, a depth key that grows towards the viewer and is
// linear in screen space, and q, the weight (1/z in perspective) for perspective-correct colour.
struct screen_vertex {
    float x, y, depth, q;
    vec3 colour_q;  // colour × q
};
struct screen_triangle {
    screen_vertex v[3];
    float min_y, max_y;
};

screen_vertex to_screen(const view_vertex& v, const projection& p) {
    float q = p.perspective ? 1.0f / v.position.z : 1.0f;
    float k = p.perspective ? q : 1.0f;
    // The raster's y grows downwards.
    return {p.centre_x + v.position.x * k * p.scale, p.centre_y - v.position.y * k * p.scale,
            p.perspective ? q : -v.position.z, q, v.colour * q};
}

view_vertex lerp(const view_vertex& a, const view_vertex& b, float t) {
    return {a.position + (b.position - a.position) * t, a.colour + (b.colour - a.colour) * t};
}

// Clips against the near plane z = near_z (Sutherland-Hodgman with one plane): 0 to 4 corners.
int clip_near(const view_vertex in[3], float near_z, view_vertex out[4]) {
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const view_vertex& a = in[i];
        const view_vertex& b = in[(i + 1) % 3];
        bool a_in = a.position.z >= near_z, b_in = b.position.z >= near_z;
        if (a_in) out[count++] = a;
        if (a_in != b_in) out[count++] = lerp(a, b, (near_z - a.position.z) / (b.position.z - a.position.z));
    }
    return count;
}

void add_screen_triangle(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
                         std::vector<screen_triangle>& out) {
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-8f)) return;  // degenerate, or not a number
    screen_triangle t{{a, b, c}, std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y})};
    out.push_back(t);
}

struct mesh_job {
    const triangle_mesh* mesh;
    mat4 placement;
};

// Shade one corner: light with the side of the normal that faces the viewer (models disagree
// on winding), then move it to view space.
view_vertex shade_corner(vec3 world, vec3 normal, vec3 base, const view_basis& view, const projection& p,
                         vec3 towards_light, const render_settings& settings) {
    vec3 to_viewer = p.perspective ? view.eye - world : -view.forward;
    if (dot(normal, to_viewer) < 0) normal = -normal;
    float lambert = std::max(0.0f, dot(normal, towards_light));
    return {view.to_view(world), base * (settings.ambient + settings.diffuse * lambert)};
}

bool has_vertex_normals(const triangle_mesh& mesh) { return mesh.normals.size() == mesh.positions.size(); }

vec3 base_colour(const triangle_mesh& mesh, std::uint32_t index) {
    return mesh.colours.size() == mesh.positions.size() ? mesh.colours[index] : vec3{0.8f, 0.8f, 0.8f};
}

// Shade vertices [begin, end) of a mesh with vertex normals: such a vertex is lit the same in
// every triangle it belongs to, so it is lit once.
void shade_vertices(const mesh_job& job, const view_basis& view, const projection& p, vec3 towards_light,
                    const render_settings& settings, std::size_t begin, std::size_t end, view_vertex* out) {
    const triangle_mesh& mesh = *job.mesh;
    for (std::size_t v = begin; v < end; ++v) {
        vec3 world = apply_to_point(job.placement, mesh.positions[v]);
        vec3 normal = unit(apply_to_direction(job.placement, mesh.normals[v]));
        out[v] = shade_corner(world, normal, base_colour(mesh, std::uint32_t(v)), view, p, towards_light, settings);
    }
}

// Shade (or take the shaded vertices `lit` of a mesh with vertex normals), project and clip
// triangles [begin, end); without vertex normals a triangle is lit by its face normal.
void shade_and_project(const mesh_job& job, const view_basis& view, const projection& p, vec3 towards_light,
                       const render_settings& settings, const view_vertex* lit, std::size_t begin, std::size_t end,
                       std::vector<screen_triangle>& out) {
    const triangle_mesh& mesh = *job.mesh;
    std::size_t vertex_count = mesh.positions.size();
    for (std::size_t t = begin; t < end; ++t) {
        const auto& indices = mesh.triangles[t];
        if (indices[0] >= vertex_count || indices[1] >= vertex_count || indices[2] >= vertex_count) continue;
        view_vertex corners[3];
        if (lit) {
            for (int k = 0; k < 3; ++k) corners[k] = lit[indices[k]];
        } else {
            vec3 world[3];
            for (int k = 0; k < 3; ++k) world[k] = apply_to_point(job.placement, mesh.positions[indices[k]]);
            vec3 face_normal = unit(cross(world[1] - world[0], world[2] - world[0]));
            for (int k = 0; k < 3; ++k)
                corners[k] = shade_corner(world[k], face_normal, base_colour(mesh, indices[k]), view, p, towards_light,
                                          settings);
        }
        view_vertex clipped[4];
        int count = clip_near(corners, p.near_z, clipped);
        screen_vertex screen[4];
        for (int k = 0; k < count; ++k) screen[k] = to_screen(clipped[k], p);
        for (int k = 1; k + 1 < count; ++k) add_screen_triangle(screen[0], screen[k], screen[k + 1], out);
    }
}

// Rasterize one band of raster rows [y0, y1): edge functions over the bounding box clipped to
// the band, a depth test per sample, colour interpolated perspective-correctly.
void rasterize_band(const std::vector<std::vector<screen_triangle>>& chunks, int raster_width, int y0, int y1,
                    std::vector<float>& depth, std::vector<vec3>& colour) {
    for (const auto& chunk : chunks)
        for (const screen_triangle& t : chunk) {
            if (t.max_y < y0 || t.min_y >= y1) continue;
            const screen_vertex &a = t.v[0], &b = t.v[1], &c = t.v[2];
            float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            float inv_area = 1.0f / area;
            int min_x = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
            int max_x = std::min(raster_width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
            int min_y = std::max(y0, int(std::floor(t.min_y)));
            int max_y = std::min(y1 - 1, int(std::ceil(t.max_y)));
            for (int y = min_y; y <= max_y; ++y) {
                float sy = y + 0.5f;
                for (int x = min_x; x <= max_x; ++x) {
                    float sx = x + 0.5f;
                    // Barycentric weights from the signed areas of the sub-triangles.
                    float wa = ((b.x - sx) * (c.y - sy) - (b.y - sy) * (c.x - sx)) * inv_area;
                    float wb = ((c.x - sx) * (a.y - sy) - (c.y - sy) * (a.x - sx)) * inv_area;
                    float wc = 1.0f - wa - wb;
                    if (wa < 0 || wb < 0 || wc < 0) continue;
                    float z = wa * a.depth + wb * b.depth + wc * c.depth;
                    std::size_t at = std::size_t(y - y0) * raster_width + x;
                    if (z <= depth[at]) continue;
                    depth[at] = z;
                    float q = wa * a.q + wb * b.q + wc * c.q;
                    colour[at] = (a.colour_q * wa + b.colour_q * wb + c.colour_q * wc) * (1.0f / q);
                }
            }
        }
}

}  // namespace

void render_meshes(const std::vector<placed_mesh>& meshes, const camera_view& camera, vec3 towards_light,
                   const render_settings& settings, image_buffer& image, int first_row, int row_count) {
    first_row = std::max(0, first_row);
    int last_row = std::min(image.height, first_row + std::max(0, row_count));
    if (image.width <= 0 || last_row <= first_row) return;

    const int s = std::max(1, settings.supersampling);
    const int raster_width = image.width * s;
    const view_basis view = look_at(camera);
    const projection p = init_projection(camera, raster_width, image.height * s);
    const vec3 light = unit(towards_light);
    int threads = settings.threads > 0 ? settings.threads : usable_processor_count();

    // Shade the vertices of meshes with vertex normals, then shade and project triangles, in
    // slices of every mesh, each slice a task of its own.
    std::vector<mesh_job> jobs;
    for (const placed_mesh& m : meshes)
        if (m.mesh && !m.mesh->triangles.empty()) jobs.push_back({m.mesh.get(), m.placement});
    // A few slices per thread even for a small scene, so that shading is shared out too;
    // the chunks keep the triangles' order, which decides ties in the depth test.
    std::size_t triangle_count = 0, vertex_count = 0;
    std::vector<std::vector<view_vertex>> lit(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        triangle_count += jobs[j].mesh->triangles.size();
        if (has_vertex_normals(*jobs[j].mesh)) {
            lit[j].resize(jobs[j].mesh->positions.size());
            vertex_count += lit[j].size();
        }
    }
    const std::size_t per_thread = std::size_t(std::max(1, threads)) * 4;
    const std::size_t slice = std::clamp<std::size_t>(triangle_count / per_thread + 1, 256, 4096);
    const std::size_t vertex_slice = std::clamp<std::size_t>(vertex_count / per_thread + 1, 256, 4096);
    std::vector<std::pair<std::size_t, std::size_t>> vertex_slices, slices;  // job, first vertex or triangle
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (std::size_t first = 0; first < lit[j].size(); first += vertex_slice) vertex_slices.push_back({j, first});
        for (std::size_t first = 0; first < jobs[j].mesh->triangles.size(); first += slice) slices.push_back({j, first});
    }
    std::vector<std::vector<screen_triangle>> chunks(slices.size());
    const int vertex_slice_count = int(vertex_slices.size());
    const int slice_count = vertex_slice_count + int(slices.size());
    std::atomic<int> vertices_shaded{0}, shaded{0};
    // Every task of an earlier step was taken before this one, by a thread doing it now.
    auto wait_for = [](const std::atomic<int>& done, int count) {
        while (done.load(std::memory_order_acquire) < count) std::this_thread::yield();
    };

    // Rasterize bands of a few output rows, taken by whichever thread is free, then resolve
    // each band's s × s samples into its pixels. Shading and bands are one job, in that order,
    // so a thread that wakes late still finds work and none sleeps between the steps.
    constexpr int band_rows = 8;
    const int rows = last_row - first_row;
    const int bands = (rows + band_rows - 1) / band_rows;
    worker_pool::shared().run(slice_count + bands, threads, [&](int index) {
        if (index < vertex_slice_count) {
            const auto [j, first] = vertex_slices[index];
            std::size_t end = std::min(first + vertex_slice, lit[j].size());
            shade_vertices(jobs[j], view, p, light, settings, first, end, lit[j].data());
            vertices_shaded.fetch_add(1, std::memory_order_release);
            return;
        }
        if (index < slice_count) {
            wait_for(vertices_shaded, vertex_slice_count);
            const int chunk = index - vertex_slice_count;
            const auto [j, first] = slices[chunk];
            std::size_t end = std::min(first + slice, jobs[j].mesh->triangles.size());
            chunks[chunk].reserve(end - first);
            shade_and_project(jobs[j], view, p, light, settings, lit[j].empty() ? nullptr : lit[j].data(), first, end,
                              chunks[chunk]);
            shaded.fetch_add(1, std::memory_order_release);
            return;
        }
        const int band = index - slice_count;
        int row_begin = first_row + band * band_rows, row_end = std::min(last_row, row_begin + band_rows);
        int y0 = row_begin * s, y1 = row_end * s;
        std::size_t samples = std::size_t(y1 - y0) * raster_width;
        // Each thread keeps its buffers from band to band. Only the depth is cleared: a sample
        // is written exactly when its depth leaves -infinity, and the others are background.
        thread_local std::vector<float> depth;
        thread_local std::vector<vec3> colour;
        const host_pixel& bg = settings.background;
        const vec3 background{bg.r, bg.g, bg.b};
        depth.assign(samples, -INFINITY);
        if (colour.size() < samples) colour.resize(samples);
        wait_for(shaded, slice_count - vertex_slice_count);
        rasterize_band(chunks, raster_width, y0, y1, depth, colour);
        const float weight = 1.0f / float(s * s);
        for (int y = row_begin; y < row_end; ++y)
            for (int x = 0; x < image.width; ++x) {
                vec3 sum{0, 0, 0};
                for (int sy = 0; sy < s; ++sy)
                    for (int sx = 0; sx < s; ++sx) {
                        std::size_t at = std::size_t((y - row_begin) * s + sy) * raster_width + x * s + sx;
                        sum = sum + (depth[at] == -INFINITY ? background : colour[at]);
                    }
                image.at(x, y) = {sum.x * weight, sum.y * weight, sum.z * weight};
            }
    });
}

}  // namespace host
