/*
 * Takes mesh triangles one at a time and appends the records that the view and shadow rasterizers
 * read. An assembled_triangle carries the data between the steps: assemble_triangle fills it, and
 * clip_and_project and set_up_shadow_triangle each read it on their own, so it is usable only
 * after assembly has returned true.
 */
#include "host/render/triangle_setup.h"

#include "host/render/barycentric.h"

namespace host {

namespace {

const material matte{};

// Never null: a triangle with no entry takes material 0, and an index past the materials takes
// matte. The pointer goes on into the chunks, so the mesh's materials must stay in place while
// those are in use.
const material* material_of(const triangle_mesh& mesh, std::size_t t) {
    std::size_t index = t < mesh.triangle_materials.size() ? mesh.triangle_materials[t] : 0;
    return index < mesh.materials.size() ? &mesh.materials[index] : &matte;
}

}  // namespace

// On false, out is left as it was. The caller keeps t below the triangle count, and job.world and
// job.view need an entry for every vertex.
bool assemble_triangle(const frame_mesh& job, std::size_t t, assembled_triangle& out) {
    const triangle_mesh& mesh = *job.mesh;
    const std::size_t vertex_count = mesh.positions.size();
    const auto& index = mesh.triangles[t];
    if (index[0] >= vertex_count || index[1] >= vertex_count || index[2] >= vertex_count) return false;
    // An attribute counts only with exactly one entry per vertex; otherwise every corner gets its
    // default.
    const bool colours = mesh.colours.size() == vertex_count;
    const bool uvs = mesh.texture_coordinates.size() == vertex_count;
    const bool occlusion = mesh.occlusion.size() == vertex_count;
    const bool bounce = job.bounce && job.bounce->size() == vertex_count;
    out.surface = material_of(mesh, t);
    for (int k = 0; k < 3; ++k) {
        surface_corner& c = out.corner[k];
        c.world = job.world[index[k]];
        c.colour = colours ? mesh.colours[index[k]] : vec3{1, 1, 1};
        c.uv = uvs ? mesh.texture_coordinates[index[k]] : texture_coordinate{0, 0};
        c.occlusion = occlusion ? mesh.occlusion[index[k]] : 1;
        c.bounce = bounce ? (*job.bounce)[index[k]] : vec3{0, 0, 0};
        out.view[k] = job.view[index[k]];
    }
    if (job.normal.empty()) {
        const surface_corner* c = out.corner;
        // The winding sets the side: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A triangle
        // without area gets the zero vector.
        vec3 face = unit(cross(c[1].world - c[0].world, c[2].world - c[0].world));
        for (surface_corner& corner : out.corner) corner.normal = face;
    } else {
        for (int k = 0; k < 3; ++k) out.corner[k].normal = job.normal[index[k]];
    }
    return true;
}

void clip_and_project(const assembled_triangle& triangle, const raster_target& raster,
                      triangle_chunk<surface_triangle>& out) {
    vec3 clipped[4], weights[4];
    // One plane cuts a triangle into at most four corners, hence the array sizes.
    const int count = clip_near(triangle.view, raster.p.near_z, clipped, weights);
    screen_point screen[4];
    surface_corner blended[4];
    const surface_corner* c = triangle.corner;
    for (int k = 0; k < count; ++k) {
        screen[k] = to_screen(clipped[k], raster.p);
        const float w[3] = {weights[k].x, weights[k].y, weights[k].z};
        blended[k] = {blend(w, c[0].world, c[1].world, c[2].world), blend(w, c[0].normal, c[1].normal, c[2].normal),
                      blend(w, c[0].colour, c[1].colour, c[2].colour), blend(w, c[0].uv, c[1].uv, c[2].uv),
                      blend(w, c[0].occlusion, c[1].occlusion, c[2].occlusion),
                      blend(w, c[0].bounce, c[1].bounce, c[2].bounce)};
    }
    // The clipped polygon as a fan from its first corner.
    surface_triangle fan;
    fan.surface = triangle.surface;
    // Four corners give triangles 0,1,2 and 0,2,3; fewer than three give none.
    for (int k = 1; k + 1 < count; ++k) {
        const int picks[3] = {0, k, k + 1};
        for (int corner = 0; corner < 3; ++corner) {
            const screen_point& s = screen[picks[corner]];
            fan.x[corner] = s.x, fan.y[corner] = s.y, fan.depth[corner] = s.depth, fan.q[corner] = s.q;
            fan.corner[corner] = blended[picks[corner]];
        }
        add_if_covering(out, fan, raster.width, raster.height, raster.samples);
    }
}

void set_up_shadow_triangle(const assembled_triangle& triangle, const shadow_map& light,
                            triangle_chunk<shadow_triangle>& out) {
    const surface_corner* c = triangle.corner;
    // World corners, not view ones: the camera's near plane must not cut what casts a shadow.
    const vec3 world[3] = {c[0].world, c[1].world, c[2].world};
    const texture_coordinate uv[3] = {c[0].uv, c[1].uv, c[2].uv};
    add_shadow_triangle(light, world, triangle.surface, uv, out);
}

}  // namespace host
