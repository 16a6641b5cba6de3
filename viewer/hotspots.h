#pragma once
// Hotspots: points of an object that a page marks in every view, each with a label and perhaps a
// link. A file of them names each either by a point of the model, placed in each view through the
// cameras a capture keeps with its movie and hidden where the model covers it, or by its place in
// a few views (photos have no camera), between which it follows the turn.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "qtvr/object_nodes.h"
#include "viewer/view_cameras.h"

namespace viewer {

struct hotspot {
    std::string id, label;
    std::string link;  // empty: none
    std::optional<std::array<double, 3>> at;  // a point of the model
    std::map<std::size_t, std::array<double, 2>> views;  // or its place in the frame's pixels in some views
    std::set<std::size_t> hidden;  // views where it is not shown
};

// The hotspots of a file's text, each field checked; the reason names the hotspot and the field.
base::result<std::vector<hotspot>> read_hotspots(std::string_view text);

// A hotspot as the page shows it: in each view of the grid, rows of columns, where it stands.
struct placed_hotspot {
    std::string id, label, link;
    std::vector<point_in_view> places;
};

struct placed_hotspots {
    std::uint32_t frame_width = 0, frame_height = 0;  // the pixels the places are in
    std::vector<placed_hotspot> spots;
};

// Places each hotspot in every view of `grid`, of frames of width x height: by the cameras for a
// point of the model, along each row between the views given otherwise (round a full turn; beyond
// the first or last given of a row that does not wrap it is hidden).
base::result<placed_hotspots> place_hotspots(const std::vector<hotspot>& spots, const qtvr::node_grid& grid,
                                             std::uint32_t width, std::uint32_t height,
                                             const std::optional<view_cameras>& cameras);

}  // namespace viewer
