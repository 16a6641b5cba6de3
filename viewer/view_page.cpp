/*
 * Turns a movie's bytes into a list of image frames with a description of its nodes, and writes
 * that either as one self-contained HTML page or as a folder of files for a web site.
 * read_view_movie comes first and builds the view_movie that both writers take. Both describe the
 * movie in JSON, draw its initial view as a plain image and fill an HTML template, but the page
 * carries its frames as base64 while the folder names them as files. Frame numbers are positions
 * in `frames` throughout, so JSON, elements and file names must keep that order.
 */
#include "viewer/view_page.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "budgets/budgets.h"
#include "quicktime/file.h"
#include "quicktime/movie_file_reader.h"
#include "base/outside_text.h"
#include "viewer/viewer_assets.h"

namespace viewer {

std::string base64_encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes gives four characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over the
        // rest of the group.
        const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (const size_t rest = bytes.size() - i; rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string html_escape(std::string_view text) {
    // Both kinds of quote are replaced, so the result fits in an attribute as well as in text.
    // Escaping twice is not harmless: "<" becomes "&lt;" and then "&amp;lt;", which a browser
    // shows as "&lt;".
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string page_title(std::string_view name) {
    // The limit counts the ellipsis too. The result is already escaped, so callers pass the raw
    // name and put the result in as it is.
    constexpr std::size_t shown = 70;
    std::string out;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size();) {
        // One character: a UTF-8 sequence whole, or a byte of none.
        const auto lead = static_cast<unsigned char>(name[at]);
        std::size_t length = lead >= 0xf0 && lead < 0xf8 ? 4 : lead >= 0xe0 && lead < 0xf0 ? 3 : lead >= 0xc0 && lead < 0xe0 ? 2 : 1;
        // A sequence cut short by the end of the name, or with a wrong byte inside, falls back to
        // length 1, which also ends this loop. Its lead byte is then copied alone and reading goes
        // on at the next byte.
        for (std::size_t i = 1; i < length; ++i)
            if (at + i >= name.size() || (static_cast<unsigned char>(name[at + i]) & 0xc0) != 0x80) length = 1;
        const std::string piece = html_escape(name.substr(at, length));
        // An entity counts as its text; a character beyond the Basic Multilingual Plane as two, as
        // JavaScript counts it.
        const std::size_t counted = piece.size() > length ? piece.size() : length == 4 ? 2 : 1;
        // While text remains, the last place is held for the ellipsis: 70 plain letters are kept
        // whole, but 71 give 69 and the ellipsis. An entity that does not fit is left out whole,
        // never cut in the middle.
        if (characters + counted > shown || (characters + counted == shown && at + length < name.size()))
            return out + "\xe2\x80\xa6";  // …
        out += piece;
        characters += counted;
        at += length;
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

// A JSON string that may stand inside a script element: '<' is escaped, so no text closes it.
std::string json_string(std::string_view text) { return base::json_string(std::string(text), true); }

// Enough digits that the page's angles are the movie's, to the last bit.
std::string json_number(double value) {
    // The longest double in this format takes 24 characters, such as -1.7976931348623157e+308.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string grid_json(const qtvr::node_grid& g) {
    return "{\"kind\": " + json_string(g.kind) + ", \"version\": " + std::to_string(g.version) +
           ", \"columns\": " + std::to_string(g.columns) + ", \"rows\": " + std::to_string(g.rows) +
           ", \"loop_size\": " + std::to_string(g.loop_size) + ", \"movie_type\": " + std::to_string(g.movie_type) +
           ", \"field_of_view\": " + json_number(g.field_of_view) + ", \"start_pan\": " + json_number(g.start_pan) +
           ", \"end_pan\": " + json_number(g.end_pan) + ", \"start_tilt\": " + json_number(g.start_tilt) +
           ", \"end_tilt\": " + json_number(g.end_tilt) + ", \"initial_pan\": " + json_number(g.initial_pan) +
           ", \"initial_tilt\": " + json_number(g.initial_tilt) + ", \"controller\": " + json_string(g.controller) +
           ", \"wraps\": " + (qtvr::pan_wraps(g) ? "true" : "false") +
           ", \"opens_at\": {\"row\": " + std::to_string(g.opens_at.row) +
           ", \"column\": " + std::to_string(g.opens_at.column) + "}}";
}

// The type is compared as text, not as a pointer. Whatever is not PNG gets "jpg".
const char* extension_of(const page_frame& frame) {
    return std::string_view(frame.type) == "image/png" ? "png" : "jpg";
}

// A frame's file at a size; the frames of one size stand in frames/ itself.
std::string frame_file(const view_movie& movie, std::size_t frame, std::optional<std::size_t> size) {
    // Frame 12 at width 640 becomes frames/640/000012.jpg, and the longest possible name still
    // fits in 48 bytes. The folder is named by width alone, so the sizes need different widths.
    // The extension comes from the frame at that size, whose type may differ from the one in
    // `frames`.
    char name[48];
    if (size)
        std::snprintf(name, sizeof name, "frames/%u/%06zu.%s", unsigned(movie.sizes[*size].width), frame,
                      extension_of(movie.sized_frames[*size][frame]));
    else
        std::snprintf(name, sizeof name, "frames/%06zu.%s", frame, extension_of(movie.frames[frame]));
    return name;
}

// The size that `frames` holds: the largest one the player loads without zooming.
std::optional<std::size_t> main_size(const view_movie& movie) {
    // The last size without zoom wins, so it is the largest only while `sizes` runs from small to
    // large. With no sizes the result is empty and the names have no width folder.
    std::optional<std::size_t> main;
    for (std::size_t i = 0; i < movie.sizes.size(); ++i)
        if (!movie.sizes[i].zoom) main = i;
    return main;
}

// This is the name the first image and each frame's "file" use, so the two agree on which size is
// shown first.
std::string frame_file(const view_movie& movie, std::size_t frame) { return frame_file(movie, frame, main_size(movie)); }

std::string sizes_json(const view_movie& movie) {
    // Ends in a comma and a space because movie_json puts more members after it. The order here is
    // also the order of each frame's "files".
    std::string out = "\"sizes\": [";
    for (std::size_t i = 0; i < movie.sizes.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"width\": ") + std::to_string(movie.sizes[i].width) +
               ", \"height\": " + std::to_string(movie.sizes[i].height) +
               ", \"zoom\": " + (movie.sizes[i].zoom ? "true" : "false") + "}";
    return out + "], ";
}

// A place in the frame's pixels to a tenth, as short as it goes.
std::string place_json(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    // 12.04 prints as "12.0" and becomes "12"; -0.04 prints as "-0.0", is cut to "-0" and comes
    // out as "0".
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
    return out == "-0" ? "0" : out;
}

// Each hotspot with its place in every view, three numbers a view: x, y and 1 where it shows.
std::string hotspots_json(const placed_hotspots& hotspots) {
    // The places form one flat list to keep the JSON short: view v starts at position 3 * v, so
    // view 2 takes 6, 7 and 8. A point at (32.14, 24) that shows adds "32.1, 24, 1".
    std::string out = "\"hotspots\": {\"width\": " + std::to_string(hotspots.frame_width) +
                      ", \"height\": " + std::to_string(hotspots.frame_height) + ", \"spots\": [";
    for (std::size_t i = 0; i < hotspots.spots.size(); ++i) {
        const placed_hotspot& spot = hotspots.spots[i];
        out += (i ? ", " : "") + std::string("{\"id\": ") + json_string(spot.id) + ", \"label\": " + json_string(spot.label) +
               ", \"link\": " + (spot.link.empty() ? "null" : json_string(spot.link)) + ", \"places\": [";
        for (std::size_t view = 0; view < spot.places.size(); ++view) {
            const point_in_view& p = spot.places[view];
            out += (view ? ", " : "") + place_json(p.x) + ", " + place_json(p.y) + (p.visible ? ", 1" : ", 0");
        }
        out += "]}";
    }
    return out + "]}, ";
}

// The page's description of the movie: its nodes and each frame's type (and file, in a web
// folder), its hotspots, and how many bytes of decoded frames its player keeps.
std::string movie_json(const view_movie& movie, bool with_files) {
    // `first_frames` runs parallel to the nodes, and "first_frame" plus "frame_count" mark a
    // node's stretch of the "frames" list. Two nodes may name the same stretch.
    std::string out = "{\"initial_node\": " + std::to_string(movie.nodes.initial) +
                      ", \"cache_bytes\": " + std::to_string(movie.player_cache_bytes) + ", \"nodes\": [";
    for (std::size_t i = 0; i < movie.nodes.nodes.size(); ++i) {
        const qtvr::view_node& node = movie.nodes.nodes[i];
        out += i ? ", " : "";
        out += "{\"name\": " + json_string(node.name) + ", \"panorama\": " + (node.panorama ? "true" : "false") +
               ", \"grid\": " + (node.grid ? grid_json(*node.grid) : "null") +
               ", \"first_frame\": " + std::to_string(movie.first_frames[i]) +
               ", \"frame_count\": " + std::to_string(node.sample_count) +
               ", \"frame_seconds\": " + json_number(node.frame_seconds) + "}";
    }
    out += "], ";
    if (movie.hotspots) out += hotspots_json(*movie.hotspots);
    // Only a web folder has files at several sizes; the single page holds one set of frames.
    const bool sized = with_files && !movie.sizes.empty();
    if (sized) out += sizes_json(movie);
    out += "\"frames\": [";
    for (std::size_t i = 0; i < movie.frames.size(); ++i) {
        out += i ? ", " : "";
        out += "{\"type\": " + json_string(movie.frames[i].type);
        if (with_files) out += ", \"file\": " + json_string(frame_file(movie, i));
        if (sized) {
            out += ", \"files\": [";
            for (std::size_t size = 0; size < movie.sizes.size(); ++size)
                out += (size ? ", " : "") + json_string(frame_file(movie, i, size));
            out += "]";
        }
        out += "}";
    }
    return out + "]}";
}

// The frame of the initial node's initial view, if it has one in the movie.
std::optional<std::size_t> initial_frame(const view_movie& movie) {
    // The initial node's number must be a valid index. A panorama or a node without samples has no
    // single picture to start with, and callers then leave the image out.
    const qtvr::view_node& node = movie.nodes.nodes[movie.nodes.initial];
    if (node.panorama || node.sample_count == 0) return std::nullopt;
    std::size_t view = 0;
    // Views lie row by row, each taking `loop_size` frames. Row 2, column 3 of a grid with 12
    // columns and loops of 4 is frame (2 * 12 + 3) * 4 = 108 of the node. Without a grid the first
    // frame is taken.
    if (const auto& g = node.grid)
        view = (std::size_t(g->opens_at.row) * g->columns + std::size_t(g->opens_at.column)) * std::size_t(g->loop_size);
    // A grid may promise more views than the node has samples; this keeps the index inside the
    // node's own frames.
    if (view >= node.sample_count) return std::nullopt;
    return movie.first_frames[movie.nodes.initial] + view;
}

// ` width="W" height="H"`: the box a page keeps for the movie before anything of it has loaded, so
// that nothing below moves when it comes; empty when the size is not known.
std::string size_attributes(const view_movie& movie) {
    // One missing side drops both attributes, since a box with a 0 side would hide the picture.
    if (movie.width == 0 || movie.height == 0) return "";
    return " width=\"" + std::to_string(movie.width) + "\" height=\"" + std::to_string(movie.height) + "\"";
}

// The initial view as an image the browser paints while it parses the rest; the player then
// takes its place, starting from the picture already decoded. `source` is the image's address.
std::string first_view_image(const view_movie& movie, std::size_t frame, const std::string& source) {
    // `source` goes into the attribute unescaped, so the caller must pass text that is fit for it.
    // "data-frame" gives the picture's number in the frame list.
    return "<img class=\"gyrolume-view gyrolume-first-view\" elementtiming=\"gyrolume-first-view\" alt=\"\" "
           "draggable=\"false\"" + size_attributes(movie) + " data-frame=\"" + std::to_string(frame) + "\" src=\"" +
           source + "\">";
}

// The lines another page includes to show the folder's movie, the folder at `site_folder` beside it.
std::string embed_snippet(const view_movie& movie, std::optional<std::size_t> first, std::string_view site_folder) {
    // The folder's name is escaped once here, for the attributes. The file names added to it
    // consist of letters, digits, slashes and dots and need no escaping.
    const std::string at = html_escape(site_folder) + "/";
    std::string snippet = "<link rel=\"stylesheet\" href=\"" + at + "player.css\">\n<script src=\"" + at +
                          "player.js\" defer></script>\n<gyrolume-player src=\"" + at + "movie.json\"" +
                          size_attributes(movie) + ">";
    // The image stands inside the player element, so it shows even before the deferred script has
    // run.
    if (first) snippet += first_view_image(movie, *first, at + frame_file(movie, *first));
    return snippet + "</gyrolume-player>\n";
}

using placeholder = std::pair<std::string_view, std::function<bool(const page_writer&)>>;

// Hands `page` to put with each @name@ replaced by what its writer puts; one pass over the
// template, so that no filled-in text is ever searched for a placeholder.
bool fill_template(std::string_view page, const std::vector<placeholder>& fills, const page_writer& put) {
    // For "a@title@b" the writer gets "a", then the title, then "b". `at` moves past the whole
    // placeholder, so the search goes on in the template and not in what was filled in.
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t mark = page.find('@', at);
        if (mark == std::string_view::npos) break;
        if (!put(page.substr(at, mark - at))) return false;
        const auto fill = std::find_if(fills.begin(), fills.end(),
                                       [&](const placeholder& f) { return page.substr(mark, f.first.size()) == f.first; });
        // An "@" that starts no known name is ordinary text: it is put out alone and the search
        // goes on one character later.
        if (fill == fills.end()) {
            if (!put("@")) return false;
            at = mark + 1;
        } else {
            // A false from the writer ends the work at once, and that result goes back through the
            // caller.
            if (!fill->second(put)) return false;
            at = mark + fill->first.size();
        }
    }
    return put(page.substr(at));
}

std::string player_scripts() {
    std::string scripts;
    for (const std::string_view script : assets::player_scripts) {
        scripts += script;
        // The newline keeps a script that ends in a line comment from swallowing the start of the
        // next one.
        scripts += '\n';
    }
    return scripts;
}

// A new file of the folder, written whole; a failure names the file within the folder and the
// system's reason ("frames/000001.jpg: cannot write: No space left on device").
base::status write_file(const fs::path& folder, const std::string& name, std::string_view bytes) {
    const std::string path = (folder / name).string();
    auto created = quicktime::file::create(path, true);
    // A status holds an error when it tests true, the reverse of `created`, which tests true on
    // success.
    base::status failed = created ? created->write(bytes.data(), bytes.size()) : created.failure();
    // Closing can be the first moment the system reports that data did not reach the disk, so its
    // failure counts as a failed write.
    if (!failed && created) failed = created->close();
    if (failed) {
        // The path becomes the folder, so the reason has to say which file it was.
        failed->reason = name + ": " + failed->reason;
        failed->path = folder.string();
    }
    return failed;
}

}  // namespace

base::result<view_movie> read_view_movie(const std::vector<std::uint8_t>& bytes) {
    auto movie = quicktime::read_movie_bytes(bytes, "");
    if (!movie) return movie.failure();
    auto nodes = qtvr::read_view_nodes(*movie, bytes);
    if (!nodes) return nodes.failure();
    view_movie out;
    out.player_cache_bytes = budgets::limit(budgets::player_cache_bytes);
    // Each image track's frames once, however many nodes show them.
    std::vector<std::pair<const quicktime::track*, std::size_t>> tracks;
    std::uint64_t used = 0;  // bytes of the frames so far
    // The budget covers the frames of the whole movie, not of each track. Each read gets what
    // earlier tracks left, and std::min keeps the subtraction from wrapping below 0.
    const std::uint64_t page_budget = budgets::limit(budgets::view_page_frame_bytes);
    for (const qtvr::view_node& node : nodes->nodes) {
        std::size_t first = 0;
        if (node.images) {
            // Tracks are told apart by address, which holds because `movie` stays in place for the
            // whole loop.
            auto known = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.first == node.images; });
            if (known == tracks.end()) {
                auto frames = read_page_frames(*node.images, bytes, page_budget - std::min(used, page_budget));
                if (!frames) return frames.failure();
                // The start is noted before the track's frames are added, so it is the number of
                // its first frame.
                tracks.emplace_back(node.images, out.frames.size());
                // emplace_back may move the list and leave the old iterator dangling, so it is
                // taken anew.
                known = tracks.end() - 1;
                for (page_frame& f : frames->frames) {
                    used += f.bytes.size();
                    out.frames.push_back(std::move(f));
                }
            }
            // A track whose frames start at 100 and a node that begins at its sample 24 give 124.
            first = known->second + node.first_sample;
        }
        // A node without images still adds an entry, 0, so that the list stays in step with the
        // nodes.
        out.first_frames.push_back(first);
    }
    if (const quicktime::track* shown = nodes->nodes.empty() ? nullptr : nodes->nodes[nodes->initial].images) {
        // The track header holds its sides as 16.16 fixed-point numbers: 0x01400000 is 320.
        // Without a track both stay as they were, and size_attributes leaves them out if they are
        // 0.
        out.width = std::uint32_t(shown->width) >> 16;
        out.height = std::uint32_t(shown->height) >> 16;
    }
    // Cameras that cannot be read do not fail the movie: the frames still show, and the reason is
    // kept in `cameras_fault`.
    auto cameras = movie_view_cameras(*movie);
    if (cameras) out.cameras = std::move(*cameras);
    else out.cameras_fault = cameras.failure();
    // The nodes point into the tracks of `movie`, which ends here: only what the page needs is kept.
    for (qtvr::view_node& node : nodes->nodes) node.images = nullptr;
    out.nodes = std::move(*nodes);
    return out;
}

bool write_view_page(const view_movie& movie, std::string_view title, const page_writer& put) {
    // The fills below hold these strings by reference, which works because fill_template calls
    // them before this function returns.
    const std::string escaped = html_escape(title);
    const auto first = initial_frame(movie);
    const std::string description = movie_json(movie, false);
    const std::string scripts = player_scripts();
    return fill_template(
            assets::page_template,
            {
                    {"@title@", [&](const page_writer& p) { return p(escaped); }},
                    {"@page_title@", [&](const page_writer& p) { return p(page_title(title)); }},
                    {"@style@", [&](const page_writer& p) { return p(assets::player_style); }},
                    {"@first@",
                     [&](const page_writer& p) {
                         // With no initial view the fill puts nothing and still returns true,
                         // since false would stop the page. The picture goes in as a data address,
                         // so the page needs no other file.
                         return !first || p(first_view_image(movie, *first, std::string("data:") + movie.frames[*first].type +
                                                                            ";base64," +
                                                                            base64_encode(movie.frames[*first].bytes)));
                     }},
                    {"@movie@", [&](const page_writer& p) { return p(description); }},
                    {"@frames@",
                     [&](const page_writer& p) {
                         // The elements carry no numbers: the nth one is frame n. Base64 has no
                         // "<", so no frame can close its element early. Frames are encoded one at
                         // a time, and the page's text is never held whole here.
                         for (std::size_t i = 0; i < movie.frames.size(); ++i) {
                             // The initial view's bytes stand once in the page, in its image.
                             if (first && i == *first) {
                                 // The element stays, empty and marked, because leaving it out
                                 // would shift the number of each later frame.
                                 if (!p("<script type=\"application/octet-stream\" class=\"gyrolume-frame\" "
                                        "data-in-first-view></script>\n"))
                                     return false;
                             } else if (!p("<script type=\"application/octet-stream\" class=\"gyrolume-frame\">") ||
                                        !p(base64_encode(movie.frames[i].bytes)) || !p("</script>\n")) {
                                 return false;
                             }
                         }
                         return true;
                     }},
                    {"@scripts@", [&](const page_writer& p) { return p(scripts); }},
            },
            put);
}

base::status write_web_folder(const view_movie& movie, std::string_view title, const fs::path& folder,
                                   std::string_view site_folder, const keep_going& go_on) {
    const std::string escaped = html_escape(title);
    const auto first = initial_frame(movie);
    // One error for each place where the caller's `go_on` says no. Files written up to then stay
    // in the folder.
    const base::error stopped{base::error::kind::io, "stopped", 0, folder.string()};
    std::error_code error;
    // Makes a single level, so `folder` itself must exist. A "frames" folder that is already there
    // is no error, which is why `error` is tested and not the returned bool.
    fs::create_directory(folder / "frames", error);
    if (error)
        return base::error{base::error::kind::io, "cannot create " + (folder / "frames").string() + ": " +
                                                                    error.message(), 0, folder.string()};
    // The folder's name has to match the width that frame_file prints. `sized_frames[size]` must
    // hold one frame for each entry of `frames`, as both are indexed by `i`.
    for (std::size_t size = 0; size < movie.sizes.size(); ++size) {
        const fs::path sized = folder / "frames" / std::to_string(movie.sizes[size].width);
        if (fs::create_directory(sized, error); error)
            return base::error{base::error::kind::io, "cannot create " + sized.string() + ": " + error.message(),
                                    0, folder.string()};
        for (std::size_t i = 0; i < movie.frames.size(); ++i) {
            if (!go_on()) return stopped;
            if (auto failed = write_file(folder, frame_file(movie, i, size), movie.sized_frames[size][i].bytes))
                return failed;
        }
    }
    // Runs only for a movie without sizes. Otherwise the loop above has written the pictures and
    // `frames` adds no files of its own.
    for (std::size_t i = 0; i < movie.frames.size() && movie.sizes.empty(); ++i) {
        if (!go_on()) return stopped;
        if (auto failed = write_file(folder, frame_file(movie, i), movie.frames[i].bytes)) return failed;
    }
    if (auto failed = write_file(folder, "player.css", assets::player_style)) return failed;
    if (auto failed = write_file(folder, "player.js", player_scripts())) return failed;
    // The same text goes into movie.json, for pages that embed the player, and into index.html.
    const std::string description = movie_json(movie, true);
    if (auto failed = write_file(folder, "movie.json", description)) return failed;
    std::string page;
    // The result can be ignored: the writer given here appends to `page` and returns true each
    // time, so no fill can fail.
    fill_template(assets::web_page_template,
                  {
                          {"@title@", [&](const page_writer& p) { return p(escaped); }},
                          {"@page_title@", [&](const page_writer& p) { return p(page_title(title)); }},
                          {"@first@",
                           [&](const page_writer& p) { return !first || p(first_view_image(movie, *first, frame_file(movie, *first))); }},
                          {"@movie@", [&](const page_writer& p) { return p(description); }},
                          {"@snippet@", [&](const page_writer& p) { return p(html_escape(embed_snippet(movie, first, site_folder))); }},
                  },
                  [&](std::string_view piece) {
                      page += piece;
                      return true;
                  });
    // index.html comes last, after the files it refers to, so a run that stops or fails earlier
    // does not write a page with missing pictures.
    if (!go_on()) return stopped;
    return write_file(folder, "index.html", page);
}

}  // namespace viewer
