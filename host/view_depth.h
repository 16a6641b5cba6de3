#pragma once
// What a page needs to place points of the scene in a rendered view: the projection the renderer
// used, from the scene's coordinates to the frame's pixels, and a coarse image of the depth of the
// surfaces the picture shows, drawn apart from it at a fraction of its size.
#include <array>
#include <vector>

#include "boundary/host_services.h"
#include "host/render/camera_view.h"
#include "host/render/rasterizer.h"

namespace host {

// Rows giving x·w, y·w, the depth along the camera's axis and w from (X, Y, Z, 1): the frame's
// pixel (x, y), (0, 0) at its top left corner, as the renderer places the point.
std::array<float, 16> projection_to_pixels(const camera_view& camera, host_image_size frame);

// For each cell of a width x height image over the frame, row by row, the depth (along the
// camera's axis) of the farthest of the surfaces seen in it: each sample sees its nearest surface,
// as the picture does, and the cell keeps the farthest of those; infinity where nothing is seen.
// Each cell is sampled every two of the frame's pixels (so that no surface a few pixels wide slips
// between the samples), or in a large frame's large cells every quarter of a cell.
// On the shared worker pool, or with on_this_thread_only on the calling thread alone (a thread
// of its own beside the renderer, which has the pool).
std::vector<float> seen_depths(const std::vector<placed_mesh>& meshes, const camera_view& camera,
                                  host_image_size frame, int width, int height, bool on_this_thread_only = false);

}  // namespace host
