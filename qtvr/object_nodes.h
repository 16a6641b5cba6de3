#pragma once
// The nodes a movie offers to turn: the QuickTime VR 1.0 record ('NAVG' in the movie's user data),
// the QuickTime VR 2 layout (a 'qtvr' track listing the nodes, an 'obje' track holding each object
// node's 'obji' sample, the object image track named by a track reference), or, for a movie with
// neither, its first enabled video track played frame by frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qtvr/object_view.h"
#include "base/error.h"
#include "quicktime/movie.h"

namespace qtvr {

// How an object node's views form a grid, and the view it opens at.
struct node_grid : grid_angles {
    std::string kind;  // "QuickTime VR 1.0 object movie" or "QuickTime VR 2 object movie"
    int version = 0;
    int loop_size = 1;  // frames a view
    int movie_type = 0;
    double field_of_view = 0;
    std::string controller;  // the 'ctyp' item's code, empty without one
    grid_view opens_at;
};

struct view_node {
    std::string name;
    bool panorama = false;  // a panorama node: named, never played
    std::optional<node_grid> grid;  // nothing: a linear movie, shown frame by frame
    const quicktime::track* images = nullptr;  // the node's image track; null for a panorama
    std::uint32_t first_sample = 0, sample_count = 0;  // the node's frames in that track
    double frame_seconds = 0;  // one frame's duration
};

struct view_nodes {
    std::vector<view_node> nodes;
    std::size_t initial = 0;  // the node the movie opens at
};

// The nodes of the movie read from `bytes`; data faults name their offset.
base::result<view_nodes> read_view_nodes(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes);

}  // namespace qtvr
