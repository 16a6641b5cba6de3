// The frame pipeline: every mesh's vertices to the world and the view; the shadow map placed
// over the scene as the light sees it; triangles assembled, set up for the light and clipped
// and projected for the view; the shadow map drawn (these for the light only when the scene or
// the light has changed since the frame before); then, band by band, the nearest surface
// of each sample found (while the shadow map is still being drawn) and each pixel shaded and
// resolved from its samples (once the map is done).
#include "host/render/frame_pipeline.h"

#include <algorithm>
#include <memory>

#include "host/render/model_light.h"
#include "host/render/processor_count.h"
#include "host/render/rasterizer.h"
#include "host/render/shadow_map.h"
#include "host/render/transparency.h"
#include "host/render/step_plan.h"
#include "host/render/supersample_resolve.h"
#include "host/render/triangle_setup.h"
#include "host/render/visibility.h"

namespace host {

frame_plan plan_frame(const std::vector<frame_mesh>& meshes, int threads, int first_row, int last_row, int s,
                      int map_size) {
    std::size_t triangle_count = 0, vertex_count = 0;
    for (const frame_mesh& m : meshes) triangle_count += m.mesh->triangles.size(), vertex_count += m.world.size();
    const std::size_t per_thread = std::size_t(std::max(1, threads)) * 4;
    const std::size_t triangle_slice = std::clamp<std::size_t>(triangle_count / per_thread + 1, 256, 4096);
    const std::size_t vertex_slice = std::clamp<std::size_t>(vertex_count / per_thread + 1, 256, 4096);
    frame_plan plan;
    for (std::size_t j = 0; j < meshes.size(); ++j) {
        const std::size_t vertices = meshes[j].world.size(), triangles = meshes[j].mesh->triangles.size();
        for (std::size_t b = 0; b < vertices; b += vertex_slice)
            plan.vertex_slices.push_back({j, b, std::min(vertices, b + vertex_slice)});
        for (std::size_t b = 0; b < triangles; b += triangle_slice)
            plan.triangle_slices.push_back({j, b, std::min(triangles, b + triangle_slice)});
    }
    // Bands of a few output rows for the image, of a few texel rows for the shadow map.
    constexpr int band_rows = 8, shadow_band_rows = 16;
    plan.band_rows = band_rows;
    plan.bands = {first_row * s, band_rows * s, (last_row - first_row + band_rows - 1) / band_rows};
    plan.shadow_bands = {0, shadow_band_rows, (map_size + shadow_band_rows - 1) / shadow_band_rows};
    return plan;
}

namespace {

// Texels along each side of the shadow map: finer than the image, so that a shadow's edge is
// as sharp as the pixels it falls on (the map spans the whole scene, the image mostly less).
int shadow_map_size(const image_buffer& image) { return std::clamp(3 * std::max(image.width, image.height) / 2, 384, 2048); }

// Float by float (NaN is never the same).
bool same(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const mat4& a, const mat4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c])) return false;
    return true;
}

// What the shadow map was drawn from. The views of a capture see one scene under one light
// from different places: the map stays the same, and is drawn only when what it shows changes.
struct shadow_source {
    std::vector<std::weak_ptr<const triangle_mesh>> meshes;  // not kept alive for the map's sake
    std::vector<mat4> placements;
    vec3 towards_light{0, 0, 0};
    int map_size = 0;  // 0: no map drawn

    bool matches(const std::vector<placed_mesh>& drawn, vec3 light, int size) const {
        if (size != map_size || drawn.size() != meshes.size() || !same(light, towards_light)) return false;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            if (meshes[i].lock() != drawn[i].mesh || !same(placements[i], drawn[i].placement)) return false;
        return true;
    }
    void remember(const std::vector<placed_mesh>& drawn, vec3 light, int size) {
        meshes.clear();
        placements.clear();
        for (const placed_mesh& m : drawn) meshes.push_back(m.mesh), placements.push_back(m.placement);
        towards_light = light;
        map_size = size;
    }
};

// What a frame needs besides the image, kept by the calling thread from frame to frame: its
// memory is reused rather than fetched, and faulted in page by page, afresh for every frame.
struct frame_storage {
    std::vector<frame_mesh> meshes;
    std::vector<light_bounds> bounds;
    std::vector<triangle_chunk<surface_triangle>> chunks;
    std::vector<triangle_chunk<shadow_triangle>> shadow_chunks;
    shadow_map light_map;
    shadow_source light_map_source;
    std::vector<std::shared_ptr<const model_light>> model_lights;
    std::vector<const model_light*> models;
};

// Empties each of the first `count` chunks for the bands, keeping their memory.
template <class Triangle>
void reuse(std::vector<triangle_chunk<Triangle>>& chunks, std::size_t count, const band_layout& bands) {
    chunks.resize(count);
    for (auto& chunk : chunks) chunk.start(bands);
}

// What the steps of one frame share: the frame's settings and the calling thread's storage.
struct frame_work {
    const frame_plan& plan;
    frame_storage& store;
    const view_basis& view;
    const raster_target& raster;
    const frame_lighting& lighting;
    const render_settings& settings;
    image_buffer& image;
    int first_row, last_row, s, map_size;
    bool draw_map, transparent;
};

// Which of the scene's meshes are drawn: those with triangles.
std::vector<placed_mesh> meshes_to_draw(const std::vector<placed_mesh>& placed) {
    std::vector<placed_mesh> drawn;
    for (const placed_mesh& m : placed)
        if (m.mesh && !m.mesh->triangles.empty()) drawn.push_back(m);
    return drawn;
}

// Light from each model, made on its first frame and kept for the next.
void gather_model_light(const std::vector<placed_mesh>& drawn, vec3 light, const render_settings& settings,
                        frame_storage& store) {
    store.model_lights.clear();
    store.models.clear();
    if (!settings.model_light) return;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        store.model_lights.push_back(light_of_model(drawn[i].mesh, drawn[i].placement, light, settings));
        store.models.push_back(store.model_lights.back().get());
        store.meshes[i].bounce = &store.model_lights.back()->bounce;
    }
}

// Whether any surface is blended: then laid over each band once its opaque surfaces are resolved.
bool has_transparency(const std::vector<placed_mesh>& drawn) {
    for (const placed_mesh& m : drawn)
        for (const material& surface : m.mesh->materials)
            if (surface.alpha_blend) return true;
    return false;
}

// A shadow map about to be drawn afresh, keeping its predecessor's memory.
void restart_shadow_map(shadow_map& light_map, vec3 light, bool transparent) {
    shadow_map storage = std::move(light_map);
    light_map = shadow_axes(light);
    light_map.depth = std::move(storage.depth);
    light_map.translucent_depth = std::move(storage.translucent_depth);
    light_map.transmittance = std::move(storage.transmittance);
    light_map.translucent = transparent;  // and they dim the light behind them
}

// Step: a slice of a mesh's vertices to the world and the view, and its reach in the light's frame.
void transform_vertex_slice(const frame_work& work, int i) {
    const mesh_slice& slice = work.plan.vertex_slices[i];
    transform_vertices(work.store.meshes[slice.mesh], slice.begin, slice.end, work.view,
                       work.draw_map ? &work.store.light_map : nullptr, work.store.bounds[i]);
}

// Step: the shadow map placed over everything the vertices reach.
void place_map_over_scene(const frame_work& work) {
    light_bounds all;
    for (const light_bounds& b : work.store.bounds) all.add(b);
    place_shadow_map(work.store.light_map, all, work.map_size);
}

// Step: a slice of triangles assembled, set up for the light, clipped and projected for the view.
void assemble_triangle_slice(const frame_work& work, int i) {
    const mesh_slice& slice = work.plan.triangle_slices[i];
    frame_storage& store = work.store;
    store.chunks[i].triangles.reserve(slice.end - slice.begin);
    const bool into_map = work.draw_map && store.light_map.size > 0;
    assembled_triangle triangle;
    for (std::size_t t = slice.begin; t < slice.end; ++t) {
        if (!assemble_triangle(store.meshes[slice.mesh], t, triangle)) continue;
        if (into_map) set_up_shadow_triangle(triangle, store.light_map, store.shadow_chunks[i]);
        clip_and_project(triangle, work.raster, store.chunks[i]);
    }
}

// Step: one band of the image: each sample's nearest surface found, then, once the shadow map is
// drawn, each pixel shaded and resolved, and blended surfaces laid over it.
void draw_image_band(const frame_work& work, int band, const step_plan::overlap& overlap, step_plan::step_id map_drawn) {
    const int row_begin = work.first_row + band * work.plan.band_rows;
    const int row_end = std::min(work.last_row, row_begin + work.plan.band_rows);
    const int s = work.s;
    thread_local sample_band samples;  // kept from band to band
    samples.reset(work.raster.width, row_begin * s, row_end * s);
    rasterize_visibility(work.store.chunks, band, work.raster.samples, samples);
    overlap.wait_for(map_drawn);
    resolve_band(samples, s, work.lighting, work.settings.background, work.image, row_begin, row_end);
    if (work.transparent)
        composite_transparent_band(work.store.chunks, band, samples, s, work.lighting, work.image, row_begin, row_end);
}

}  // namespace

void render_meshes(const std::vector<placed_mesh>& placed, const camera_view& camera, vec3 towards_light,
                   const render_settings& settings, image_buffer& image, int first_row, int row_count) {
    first_row = std::max(0, first_row);
    const int last_row = std::min(image.height, first_row + std::max(0, row_count));
    if (image.width <= 0 || last_row <= first_row) return;

    const int s = std::max(1, settings.supersampling);
    const view_basis view = look_at(camera);
    const raster_target raster{init_projection(camera, image.width * s, image.height * s), image.width * s,
                               image.height * s, sample_pattern{s}};
    const vec3 light = unit(towards_light);
    const int threads = settings.threads > 0 ? settings.threads : usable_processor_count();
    const bool shadows = settings.shadows && length(light) > 0;

    // The tasks reach the calling thread's storage through this reference (a thread_local
    // named in them would be their own thread's).
    thread_local frame_storage kept;
    frame_storage& store = kept;
    const std::vector<placed_mesh> drawn = meshes_to_draw(placed);
    store.meshes.resize(drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) store.meshes[i].start(*drawn[i].mesh, drawn[i].placement);
    gather_model_light(drawn, light, settings, store);

    // The shadow map is drawn afresh only when the scene or the light has changed.
    const int map_size = shadows ? shadow_map_size(image) : 0;
    const bool draw_map = shadows && !store.light_map_source.matches(drawn, light, map_size);
    const bool transparent = has_transparency(drawn);
    if (draw_map) {
        store.light_map_source = {};  // until it is drawn
        restart_shadow_map(store.light_map, light, transparent);
    }

    const frame_plan plan = plan_frame(store.meshes, threads, first_row, last_row, s, draw_map ? map_size : 0);
    store.bounds.assign(plan.vertex_slices.size(), light_bounds{});
    reuse(store.chunks, plan.triangle_slices.size(), plan.bands);
    reuse(store.shadow_chunks, draw_map ? plan.triangle_slices.size() : 0, plan.shadow_bands);
    const frame_lighting lighting{view, raster.p.perspective, light, shadows ? &store.light_map : nullptr, &settings,
                                  &store.models};
    const frame_work work{plan, store, view, raster, lighting, settings, image, first_row, last_row, s, map_size,
                          draw_map, transparent};

    step_plan steps;
    const auto vertices = steps.add(int(plan.vertex_slices.size()), [&](int i) { transform_vertex_slice(work, i); });
    const auto map_placed = steps.add(draw_map ? 1 : 0, [&](int) { place_map_over_scene(work); }, {vertices});
    const auto triangles =
            steps.add(int(plan.triangle_slices.size()), [&](int i) { assemble_triangle_slice(work, i); }, {vertices, map_placed});
    const auto map_drawn = steps.add(
            plan.shadow_bands.bands, [&](int band) { rasterize_shadow_band(store.light_map, store.shadow_chunks, band); },
            {triangles});
    steps.add(
            plan.bands.bands,
            [&](int band, const step_plan::overlap& overlap) { draw_image_band(work, band, overlap, map_drawn); },
            {triangles}, {map_drawn});
    steps.run(threads);
    if (draw_map) store.light_map_source.remember(drawn, light, map_size);
}

}  // namespace host
