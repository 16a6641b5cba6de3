#pragma once
// The pages that play a movie in a browser: one self-contained HTML file (the player's style and
// scripts inlined, every frame embedded as base64, no request to any server or network), or a
// folder for a static web server (an index.html, the player, one file per frame). Both carry the
// initial view's frame ahead of the rest, so that the browser paints it while it parses the page.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qtvr/object_nodes.h"
#include "base/error.h"
#include "viewer/hotspots.h"
#include "viewer/page_frames.h"
#include "viewer/view_cameras.h"

namespace viewer {

// One of the sizes a web folder offers of every frame; a zoom size the player loads only when zooming.
struct frame_size {
    std::uint32_t width = 0, height = 0;
    bool zoom = false;
};

// What a page shows of a movie: its nodes, each with its run of the frames.
struct view_movie {
    qtvr::view_nodes nodes;
    std::vector<std::size_t> first_frames;  // of each node in `frames`
    std::vector<page_frame> frames;  // as the single page embeds them; in a web folder, the largest non-zoom size
    // The sizes a web folder offers, ascending by width, each with every frame in `sized_frames`
    // ([size][frame]); none: the frames one size, as they are.
    std::vector<frame_size> sizes;
    std::vector<std::vector<page_frame>> sized_frames;
    // The decoded frames the page's player keeps, the limit in force when the page is made.
    std::uint64_t player_cache_bytes = 0;
    // The initial node's frames as its track shows them, which the page reserves before they load;
    // 0 when it has none.
    std::uint32_t width = 0, height = 0;
    // The cameras a capture kept with the movie, or why they cannot be read; neither: none.
    std::optional<view_cameras> cameras;
    std::optional<base::error> cameras_fault;
    // The hotspots the page marks in each view of the initial node, if any.
    std::optional<placed_hotspots> hotspots;
};

// The movie in `bytes` made ready for a page; faults name the file's offset and the cause. The
// frames kept as they are point into `bytes`, which must outlive the result.
base::result<view_movie> read_view_movie(const std::vector<std::uint8_t>& bytes);

// Takes the next piece of a page; false stops the writing.
using page_writer = std::function<bool(std::string_view piece)>;

// The single-file page, titled `title` (any text; it is escaped), handed to put in pieces: each
// frame is encoded on its own, so that a page needs little memory beyond the frames. False when
// put stopped it.
bool write_view_page(const view_movie& movie, std::string_view title, const page_writer& put);

// Asked between the files of a web folder whether to go on.
using keep_going = std::function<bool()>;

// The web folder's files, written into `folder`, which exists and is empty: the page, the player,
// the movie's description (movie.json) and the frames. The page shows the lines that embed the
// player in another page, the folder being at `site_folder` beside it. Stops with an error when
// keep_going says no.
base::status write_web_folder(const view_movie& movie, std::string_view title,
                                   const std::filesystem::path& folder, std::string_view site_folder,
                                   const keep_going& go_on);

// Standard base64 with padding, as the page decodes it.
std::string base64_encode(std::string_view bytes);

// Text made safe inside HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

// The page's <title>: the movie's name escaped, cut short with an ellipsis where the escaped text
// would pass the 70 characters that search engines show (and html-validate counts). The heading
// keeps the whole name.
std::string page_title(std::string_view name);

}  // namespace viewer
