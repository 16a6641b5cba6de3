#include "host/render/rasterizer.h"

#include <algorithm>
#include <atomic>

#include "host/render/processor_count.h"
#include "host/render/shadow_map.h"
#include "host/render/supersample_resolve.h"
#include "host/render/triangle_raster.h"
#include "host/render/visibility.h"
#include "host/render/worker_pool.h"

namespace host {

namespace {

const material matte{};

// One mesh of the frame, and its vertices moved to the world and to the view.
struct mesh_job {
    const triangle_mesh* mesh;
    mat4 placement;
    std::vector<vec3> world, normal, view;
};

bool has_vertex_normals(const triangle_mesh& mesh) { return mesh.normals.size() == mesh.positions.size(); }

void transform_vertices(mesh_job& job, std::size_t begin, std::size_t end, const shadow_map& light, bool shadows,
                        const view_basis& view, light_bounds& bounds_out) {
    const triangle_mesh& mesh = *job.mesh;
    const bool normals = !job.normal.empty();
    light_bounds bounds;  // written once at the end: other threads write the neighbouring slots
    for (std::size_t v = begin; v < end; ++v) {
        vec3 world = apply_to_point(job.placement, mesh.positions[v]);
        job.world[v] = world;
        job.view[v] = view.to_view(world);
        if (normals) job.normal[v] = unit(apply_to_direction(job.placement, mesh.normals[v]));
        if (shadows) {
            float p[3];
            light.to_light(world, p);
            bounds.add(p);
        }
    }
    bounds_out = bounds;
}

const material* material_of(const triangle_mesh& mesh, std::size_t t) {
    std::size_t index = t < mesh.triangle_materials.size() ? mesh.triangle_materials[t] : 0;
    return index < mesh.materials.size() ? &mesh.materials[index] : &matte;
}

// Triangles [begin, end) of a mesh: clipped at the near plane and projected for the view, and
// projected for the light; triangles that cover no sample are dropped.
void setup_triangles(const mesh_job& job, std::size_t begin, std::size_t end, const projection& p, int raster_width,
                     int raster_height, const shadow_map* light, triangle_chunk<surface_triangle>& out,
                     triangle_chunk<shadow_triangle>* shadow_out) {
    const triangle_mesh& mesh = *job.mesh;
    const std::size_t vertex_count = mesh.positions.size();
    const bool colours = mesh.colours.size() == vertex_count;
    const bool uvs = mesh.texture_coordinates.size() == vertex_count;
    for (std::size_t t = begin; t < end; ++t) {
        const auto& index = mesh.triangles[t];
        if (index[0] >= vertex_count || index[1] >= vertex_count || index[2] >= vertex_count) continue;
        const material* surface = material_of(mesh, t);
        surface_corner corner[3];
        vec3 view[3];
        texture_coordinate uv[3];
        for (int k = 0; k < 3; ++k) {
            corner[k].world = job.world[index[k]];
            corner[k].colour = colours ? mesh.colours[index[k]] : vec3{1, 1, 1};
            corner[k].uv = uv[k] = uvs ? mesh.texture_coordinates[index[k]] : texture_coordinate{0, 0};
            view[k] = job.view[index[k]];
        }
        if (job.normal.empty()) {
            // Without vertex normals a triangle is flat.
            vec3 face = unit(cross(corner[1].world - corner[0].world, corner[2].world - corner[0].world));
            for (auto& c : corner) c.normal = face;
        } else {
            for (int k = 0; k < 3; ++k) corner[k].normal = job.normal[index[k]];
        }
        if (light) {
            const vec3 world[3] = {corner[0].world, corner[1].world, corner[2].world};
            add_shadow_triangle(*light, world, surface, uv, *shadow_out);
        }

        vec3 clipped[4], weights[4];
        const int count = clip_near(view, p.near_z, clipped, weights);
        surface_triangle fan;
        fan.surface = surface;
        screen_point screen[4];
        surface_corner blended[4];
        for (int k = 0; k < count; ++k) {
            screen[k] = to_screen(clipped[k], p);
            const vec3 w = weights[k];
            blended[k] = {corner[0].world * w.x + corner[1].world * w.y + corner[2].world * w.z,
                          corner[0].normal * w.x + corner[1].normal * w.y + corner[2].normal * w.z,
                          corner[0].colour * w.x + corner[1].colour * w.y + corner[2].colour * w.z,
                          {corner[0].uv.u * w.x + corner[1].uv.u * w.y + corner[2].uv.u * w.z,
                           corner[0].uv.v * w.x + corner[1].uv.v * w.y + corner[2].uv.v * w.z}};
        }
        for (int k = 1; k + 1 < count; ++k) {
            const int picks[3] = {0, k, k + 1};
            for (int c = 0; c < 3; ++c) {
                const screen_point& s = screen[picks[c]];
                fan.x[c] = s.x, fan.y[c] = s.y, fan.depth[c] = s.depth, fan.q[c] = s.q;
                fan.corner[c] = blended[picks[c]];
            }
            add_if_covering(out, fan, raster_width, raster_height);
        }
    }
}

// Texels along each side of the shadow map: finer than the image, so that a shadow's edge is
// as sharp as the pixels it falls on (the map spans the whole scene, the image mostly less).
int shadow_map_size(const image_buffer& image) { return std::clamp(3 * std::max(image.width, image.height) / 2, 384, 2048); }

// What a frame needs besides the image, kept by the calling thread from frame to frame: its
// memory is reused rather than fetched, and faulted in page by page, afresh for every frame.
struct frame_storage {
    std::vector<mesh_job> jobs;
    std::vector<light_bounds> bounds;
    std::vector<triangle_chunk<surface_triangle>> chunks;
    std::vector<triangle_chunk<shadow_triangle>> shadow_chunks;
    shadow_map light_map;
};

// Empties each of the first `count` chunks for the bands, keeping their memory.
template <class Triangle>
void reuse(std::vector<triangle_chunk<Triangle>>& chunks, std::size_t count, const band_layout& bands) {
    chunks.resize(count);
    for (auto& chunk : chunks) chunk.start(bands);
}

}  // namespace

void render_meshes(const std::vector<placed_mesh>& meshes, const camera_view& camera, vec3 towards_light,
                   const render_settings& settings, image_buffer& image, int first_row, int row_count) {
    first_row = std::max(0, first_row);
    const int last_row = std::min(image.height, first_row + std::max(0, row_count));
    if (image.width <= 0 || last_row <= first_row) return;

    const int s = std::max(1, settings.supersampling);
    const int raster_width = image.width * s, raster_height = image.height * s;
    const view_basis view = look_at(camera);
    const projection p = init_projection(camera, raster_width, raster_height);
    const vec3 light = unit(towards_light);
    const int threads = settings.threads > 0 ? settings.threads : usable_processor_count();
    const bool shadows = settings.shadows && length(light) > 0;

    // The tasks reach the calling thread's storage through this reference (a thread_local
    // named in them would be their own thread's).
    thread_local frame_storage kept;
    frame_storage& store = kept;
    std::vector<mesh_job>& jobs = store.jobs;
    std::size_t job_count = 0;
    for (const placed_mesh& m : meshes)
        if (m.mesh && !m.mesh->triangles.empty()) {
            if (job_count == jobs.size()) jobs.emplace_back();
            mesh_job& job = jobs[job_count++];
            job.mesh = m.mesh.get();
            job.placement = m.placement;
            std::size_t n = m.mesh->positions.size();
            job.world.resize(n);
            job.view.resize(n);
            job.normal.resize(has_vertex_normals(*m.mesh) ? n : 0);
        }
    jobs.resize(job_count);

    // Slices of every mesh's vertices and triangles, a few for each thread even in a small
    // scene so that all share the work; the chunks keep the triangles' order, which decides
    // ties in the depth test.
    std::size_t triangle_count = 0, vertex_count = 0;
    for (const mesh_job& job : jobs) triangle_count += job.mesh->triangles.size(), vertex_count += job.world.size();
    const std::size_t per_thread = std::size_t(std::max(1, threads)) * 4;
    const std::size_t slice = std::clamp<std::size_t>(triangle_count / per_thread + 1, 256, 4096);
    const std::size_t vertex_slice = std::clamp<std::size_t>(vertex_count / per_thread + 1, 256, 4096);
    struct range {
        std::size_t job, begin, end;
    };
    std::vector<range> vertex_slices, triangle_slices;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::size_t vertices = jobs[j].world.size(), triangles = jobs[j].mesh->triangles.size();
        for (std::size_t b = 0; b < vertices; b += vertex_slice) vertex_slices.push_back({j, b, std::min(vertices, b + vertex_slice)});
        for (std::size_t b = 0; b < triangles; b += slice) triangle_slices.push_back({j, b, std::min(triangles, b + slice)});
    }
    std::vector<light_bounds>& bounds = store.bounds;
    bounds.assign(vertex_slices.size(), light_bounds{});
    // Bands of a few output rows for the image, of a few texel rows for the shadow map, each
    // a task; every chunk bins its triangles by band.
    constexpr int band_rows = 8, shadow_band_rows = 16;
    const int map_size = shadow_map_size(image);
    const band_layout bands{first_row * s, band_rows * s, (last_row - first_row + band_rows - 1) / band_rows};
    const band_layout shadow_bands{0, shadow_band_rows, shadows ? (map_size + shadow_band_rows - 1) / shadow_band_rows : 0};
    std::vector<triangle_chunk<surface_triangle>>& chunks = store.chunks;
    std::vector<triangle_chunk<shadow_triangle>>& shadow_chunks = store.shadow_chunks;
    reuse(chunks, triangle_slices.size(), bands);
    reuse(shadow_chunks, shadows ? triangle_slices.size() : 0, shadow_bands);
    shadow_map& light_map = store.light_map;
    {
        std::vector<float> storage = std::move(light_map.depth);
        light_map = shadow_axes(light);
        light_map.depth = std::move(storage);
    }

    const frame_lighting frame{view, p.perspective, light, shadows ? &light_map : nullptr, &settings};

    std::atomic<int> shadow_bands_done{0};
    const std::vector<worker_pool::step> steps = {
        {int(vertex_slices.size()),
         [&](int i) {
             const range& r = vertex_slices[i];
             transform_vertices(jobs[r.job], r.begin, r.end, light_map, shadows, view, bounds[i]);
         }},
        // The map is placed over the whole scene as the light sees it.
        {shadows ? 1 : 0,
         [&](int) {
             light_bounds all;
             for (const light_bounds& b : bounds) all.add(b);
             place_shadow_map(light_map, all, map_size);
         }},
        {int(triangle_slices.size()),
         [&](int i) {
             const range& r = triangle_slices[i];
             chunks[i].triangles.reserve(r.end - r.begin);
             const bool into_map = shadows && light_map.size > 0;
             setup_triangles(jobs[r.job], r.begin, r.end, p, raster_width, raster_height, into_map ? &light_map : nullptr,
                             chunks[i], into_map ? &shadow_chunks[i] : nullptr);
         }},
        {shadow_bands.bands,
         [&](int band) {
             rasterize_shadow_band(light_map, shadow_chunks, band);
             shadow_bands_done.fetch_add(1, std::memory_order_release);
         }},
        // Bands of a few output rows: the nearest surface of each sample, found while the
        // shadow map is still being drawn, then each pixel shaded and resolved from its
        // samples once the map is done.
        {bands.bands,
         [&](int band) {
             int row_begin = first_row + band * band_rows, row_end = std::min(last_row, row_begin + band_rows);
             thread_local sample_band samples;  // kept from band to band
             samples.reset(raster_width, row_begin * s, row_end * s);
             rasterize_visibility(chunks, band, samples);
             worker_pool::wait_until(shadow_bands_done, shadow_bands.bands);
             resolve_band(samples, s, frame, settings.background, image, row_begin, row_end);
         },
         3},  // after the vertices, the map's placement and the triangles
    };
    worker_pool::shared().run_steps(steps, threads);
}

}  // namespace host
