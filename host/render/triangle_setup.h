#pragma once
// Triangle setup, in three stages: assembly gathers a triangle's corners from its mesh; clip
// and project cuts it at the near plane and puts the pieces on the raster; shadow setup puts
// it on the light's map.
#include <cstddef>

#include "host/render/camera_projection.h"
#include "host/render/frame_mesh.h"
#include "host/render/shadow_map.h"
#include "host/render/surface_triangle.h"
#include "host/render/triangle_raster.h"

namespace host {

// A triangle of a mesh with its corners' attributes in the world and its corners in the view.
struct assembled_triangle {
    const material* surface;
    surface_corner corner[3];
    vec3 view[3];
};

// Triangle t of the mesh; false when one of its indices names no vertex. Without vertex
// normals the triangle is flat: its face normal at every corner.
bool assemble_triangle(const frame_mesh& mesh, std::size_t t, assembled_triangle& out);

// The raster the view's triangles are set up for: its size in samples and the projection.
struct raster_target {
    projection p;
    int width, height;
    sample_pattern samples;
};

// Clips the triangle at the near plane and adds the pieces, projected onto the raster, to the
// chunk: a fan of up to two triangles, each corner's attributes blended from the original
// corners. Pieces that cover no sample are dropped.
void clip_and_project(const assembled_triangle& triangle, const raster_target& raster,
                      triangle_chunk<surface_triangle>& out);

// Adds the triangle as the light sees it to the shadow map's chunk (one that lets light through
// only to a map that keeps such surfaces).
void set_up_shadow_triangle(const assembled_triangle& triangle, const shadow_map& light,
                            triangle_chunk<shadow_triangle>& out);

}  // namespace host
