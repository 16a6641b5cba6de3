#pragma once
// How one frame's work is cut into tasks for the worker pool: slices of every mesh's vertices
// and triangles, bands of output rows, bands of shadow-map rows.
#include <cstddef>
#include <vector>

#include "host/render/frame_mesh.h"
#include "host/render/triangle_raster.h"

namespace host {

// Vertices or triangles [begin, end) of meshes[mesh].
struct mesh_slice {
    std::size_t mesh, begin, end;
};

struct frame_plan {
    std::vector<mesh_slice> vertex_slices, triangle_slices;
    int band_rows;            // output rows of each band
    band_layout bands;        // of raster rows, for visibility and the resolve
    band_layout shadow_bands; // of shadow-map rows; none without shadows
};

// Slices a few for each thread even in a small scene, so that all share the work, in the
// meshes' order (which decides ties in the depth test); bands over output rows
// [first_row, last_row) at `supersampling` raster rows a row, and over a shadow map of
// `map_size` texels a side (0: no shadows).
frame_plan plan_frame(const std::vector<frame_mesh>& meshes, int threads, int first_row, int last_row, int supersampling,
                      int map_size);

}  // namespace host
