#pragma once
// Where each view of a capture was seen from: the projection the renderer used, from the model's
// coordinates to the frame's pixels, and a coarse image of the depth of the surfaces it shows, so
// that a page can place a point of the model in every view and tell where the object covers it. A
// capture carries them in one user data item of the object movie, which other readers skip; this
// file writes, reads and describes that item.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "quicktime/four_char_code.h"
#include "quicktime/movie.h"

namespace viewer {

// The user data item of the object movie that holds the views' cameras.
inline const quicktime::four_char_code view_cameras_code = quicktime::make_code("Gcam");

// Applied to (X, Y, Z, 1) of a point of the model, the rows give x·w, y·w, the depth (the distance
// in front of the camera, along its axis) and w: the point is at pixel (x, y) of the frame, whose
// top left corner is (0, 0), when w > 0.
using projection_matrix = std::array<float, 16>;

struct view_camera {
    projection_matrix projection{};
    // The depth of the farthest of the surfaces seen in each cell of the depth image (each part of
    // the picture shows its nearest surface), row by row; infinity where nothing is seen.
    std::vector<float> depth;
};

struct view_cameras {
    std::uint32_t frame_width = 0, frame_height = 0;
    std::uint32_t depth_width = 0, depth_height = 0;  // each cell covers frame/depth pixels a side
    std::vector<view_camera> views;  // in the movie's order of views
};

struct point_in_view {
    double x = 0, y = 0;  // in the frame's pixels
    bool visible = false;  // in the frame and not behind the surface the depth image holds
};

// Where a point of the model shows in a view. A point counts as covered only when every surface seen
// in its cell and the eight around it is in front of it by more than a tolerance (2 % of its depth
// and a cell's width at its depth), so that a point on a visible surface stays visible, at a
// silhouette too; a point behind a surface shows within a cell of that surface's edge.
point_in_view place_point(const view_cameras& cameras, std::size_t view, const std::array<double, 3>& point);

// The item's bytes: the depths kept at 16 bits between each view's nearest and farthest, each
// view's image deflated.
std::vector<std::uint8_t> write_view_cameras(const view_cameras& cameras);
// The item read back, every size and count checked against its bytes and its limit.
base::result<view_cameras> read_view_cameras(const std::vector<std::uint8_t>& payload);
// The movie's item read back; nothing when it has none.
base::result<std::optional<view_cameras>> movie_view_cameras(const quicktime::movie& movie);

// One line for gyrolume info: "312 views of 320x240, depth 40x30".
std::string describe_view_cameras(const view_cameras& cameras);

}  // namespace viewer
