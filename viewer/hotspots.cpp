/*
 * Turns the JSON text of a hotspots file into checked hotspots, then works out where each stands
 * in every view of a movie's grid. read_hotspots looks at one file alone and stops at the first
 * fault, with a reason that counts hotspots from 1. place_hotspots takes its result together with
 * the grid, frame size and cameras, and refuses what does not fit that movie, such as a view
 * beyond the grid. A model point goes through the cameras, while places given by view are
 * interpolated along their row. Views are numbered row by row throughout: row * columns + column.
 */
#include "viewer/hotspots.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "budgets/budgets.h"
#include "base/outside_text.h"

namespace viewer {

namespace {

using json = nlohmann::json;

constexpr int max_depth = 8;  // { "hotspots": [ { "views": { "0": [x, y] } } ] } needs five
// Counted in bytes, so a label in UTF-8 with letters beyond ASCII reaches its limit with fewer
// than 200 characters.
constexpr std::size_t max_label_bytes = 200, max_link_bytes = 2048, max_id_bytes = 64;

base::error refused(const std::string& reason) { return base::invalid_data(0, reason); }

// A link that leads somewhere and runs nothing: http or https, or relative to the page.
bool safe_link(const std::string& link) {
    // Browsers drop tabs and line breaks inside a link and read a backslash as a slash, so the
    // checks below would judge another link than the one followed. The unsigned type keeps UTF-8
    // bytes above 0x7f from comparing as negative and being refused as control characters.
    for (const unsigned char c : link)
        if (c <= ' ' || c == 0x7f || c == '\\') return false;
    const std::size_t colon = link.find(':');
    // A colon names a scheme only before the first of these characters: "parts/a:b" is relative,
    // while "a:b" has the scheme "a" and is refused.
    const std::size_t ends = link.find_first_of("/?#");
    if (colon == std::string::npos || (ends != std::string::npos && ends < colon)) return true;  // relative
    std::string scheme = link.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && link.compare(colon, 3, "://") == 0;
}

// std::isalnum is defined only for values of an unsigned char, hence the loop's type.
bool good_id(const std::string& id) {
    if (id.empty() || id.size() > max_id_bytes) return false;
    for (const unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

// Nine digits at most keep the value within 999999999, which fits a 32-bit unsigned long, so
// std::stoul cannot throw. Signs, spaces and points are refused, and leading zeros are accepted:
// "007" is view 7.
std::optional<std::size_t> view_number(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::size_t(std::stoul(text));
}

bool finite_numbers(const json& value, std::size_t count) {
    if (!value.is_array() || value.size() != count) return false;
    for (const json& number : value)
        if (!number.is_number() || !std::isfinite(number.get<double>())) return false;
    return true;
}

// Shortens for messages: 65 is written "65", where std::to_string would give "65.000000".
std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

base::result<std::vector<hotspot>> read_hotspots(std::string_view text) {
    // Checked before parsing, so an oversized text costs no parse.
    if (text.size() > budgets::limit(budgets::hotspot_file_bytes))
        return refused(budgets::over(budgets::hotspot_file_bytes, text.size()));
    json document;
    bool too_deep = false;
    // The library's messages open with a bracketed id without spaces, such as
    // [json.exception.parse_error.101]; the catch below drops all up to the first space and keeps
    // the readable part.
    try {
        // Returning false makes the parser drop a value, not stop, so the flag remembers that
        // something was dropped until the parse is over.
        document = json::parse(text.begin(), text.end(), [&](int depth, json::parse_event_t, json&) {
            too_deep = too_deep || depth > max_depth;
            return !too_deep;
        });
    } catch (const json::exception& error) {
        // Bad syntax, or a number beyond a double's range.
        return refused("not JSON: " + std::string(error.what()).substr(std::string(error.what()).find(' ') + 1));
    }
    // Has to come before the checks of shape: dropped values leave the document incomplete, and
    // those checks would then give a misleading reason.
    if (too_deep) return refused("nested deeper than " + std::to_string(max_depth) + " levels");
    if (!document.is_object() || !document.contains("hotspots") || !document["hotspots"].is_array())
        return refused("holds no \"hotspots\": a list of hotspots");
    const json& list = document["hotspots"];
    if (list.size() > budgets::limit(budgets::hotspot_count))
        return refused(std::to_string(list.size()) + " hotspots, " + budgets::over(budgets::hotspot_count));
    std::vector<hotspot> spots;
    // From each id to the number of the hotspot that took it, for the message about a duplicate.
    std::map<std::string, std::size_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        const std::string named = "hotspot " + std::to_string(i + 1);
        const auto fault = [&](const std::string& what) { return refused(named + ": " + what); };
        if (!item.is_object()) return refused(named + " is not an object");
        // A misspelt field is refused by name instead of being ignored.
        for (const auto& [key, value] : item.items())
            if (key != "id" && key != "label" && key != "link" && key != "at" && key != "views" && key != "hidden")
                return fault("unknown field " + base::json_string(key) + " (id, label, link, at, views, hidden)");
        hotspot spot;
        // The default shares one set of names with the given ids. If hotspot 1 is given the id
        // "hotspot-2" and hotspot 2 has none, hotspot 2 is refused as a duplicate.
        spot.id = "hotspot-" + std::to_string(i + 1);
        if (item.contains("id")) {
            if (!item["id"].is_string() || !good_id(item["id"].get<std::string>()))
                return fault("the id is not 1 to 64 letters, digits, - or _");
            spot.id = item["id"].get<std::string>();
        }
        // emplace leaves an existing entry alone, so on a duplicate `at` points to the earlier
        // hotspot.
        if (auto [at, fresh] = ids.emplace(spot.id, i + 1); !fresh)
            return fault("the id " + base::json_string(spot.id) + " is hotspot " + std::to_string(at->second) + "'s too");
        if (!item.contains("label") || !item["label"].is_string() || item["label"].get<std::string>().empty())
            return fault("needs a label, a text");
        spot.label = item["label"].get<std::string>();
        if (spot.label.size() > max_label_bytes)
            return fault("its label of " + std::to_string(spot.label.size()) + " bytes is longer than " +
                         std::to_string(max_label_bytes));
        // A link given as "" is refused, so an empty spot.link can only mean that the field was
        // left out.
        if (item.contains("link")) {
            if (!item["link"].is_string()) return fault("the link is not a text");
            spot.link = item["link"].get<std::string>();
            if (spot.link.empty() || spot.link.size() > max_link_bytes || !safe_link(spot.link))
                return fault("the link " + base::json_string(spot.link.substr(0, 60)) +
                             " is not an http or https address or a relative one, without spaces");
        }
        // Equal when both are there or neither is; exactly one must be, and the branches below
        // rely on it.
        if (item.contains("at") == item.contains("views"))
            return fault("needs either \"at\", a point of the model, or \"views\", its place in some views");
        if (item.contains("at")) {
            if (!finite_numbers(item["at"], 3)) return fault("\"at\" is not a point: [x, y, z]");
            spot.at = {item["at"][0].get<double>(), item["at"][1].get<double>(), item["at"][2].get<double>()};
            if (item.contains("hidden")) return fault("\"hidden\" is for \"views\"; a point of the model hides by itself");
        } else {
            if (!item["views"].is_object() || item["views"].empty())
                return fault("\"views\" is not an object of views and places: {\"0\": [x, y], ...}");
            for (const auto& [key, place] : item["views"].items()) {
                const std::optional<std::size_t> view = view_number(key);
                if (!view) return fault("view " + base::json_string(key) + " is not a view's number");
                if (!finite_numbers(place, 2)) return fault("the place in view " + key + " is not [x, y]");
                spot.views[*view] = {place[0].get<double>(), place[1].get<double>()};
            }
        }
        if (item.contains("hidden")) {
            const json& hidden = item["hidden"];
            if (!hidden.is_array()) return fault("\"hidden\" is not a list of views' numbers");
            for (const json& view : hidden) {
                // Refuses fractions and negative numbers, with the same upper bound as the nine
                // digits of view_number. A number beyond the movie's grid is kept but has no
                // effect, since place_hotspots only looks up views it has.
                if (!view.is_number_unsigned() || view.get<std::uint64_t>() > 999'999'999)
                    return fault("\"hidden\" is not a list of views' numbers");
                spot.hidden.insert(std::size_t(view.get<std::uint64_t>()));
            }
        }
        spots.push_back(std::move(spot));
    }
    return spots;
}

// The first hotspot that cannot be placed refuses the whole set, so a result holds all of them in
// their given order.
base::result<placed_hotspots> place_hotspots(const std::vector<hotspot>& spots, const qtvr::node_grid& grid,
                                             std::uint32_t width, std::uint32_t height,
                                             const std::optional<view_cameras>& cameras) {
    placed_hotspots placed{width, height, {}};
    // A negative count becomes 0 instead of a huge unsigned number. With no views, any given view
    // is refused below before a division by columns could meet a zero.
    const std::size_t columns = std::size_t(std::max(grid.columns, 0)), rows = std::size_t(std::max(grid.rows, 0));
    const std::size_t views = columns * rows;
    const bool wraps = qtvr::pan_wraps(grid);
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const hotspot& spot = spots[i];
        const std::string named = "hotspot " + std::to_string(i + 1);
        // Starts with a default place for every view; views that nothing below fills keep it, and
        // so stay hidden.
        placed_hotspot out{spot.id, spot.label, spot.link, std::vector<point_in_view>(views)};
        if (spot.at) {
            if (!cameras)
                return refused(named + ": \"at\" needs the cameras a capture keeps with its movie, and this movie has "
                                       "none; place it by \"views\"");
            // The sizes must match because places are in pixels of the frame. Cameras may hold
            // more views than the grid, but not fewer.
            if (cameras->views.size() < views || cameras->frame_width != width || cameras->frame_height != height)
                return refused("the movie's cameras are for " + std::to_string(cameras->views.size()) + " views of " +
                               std::to_string(cameras->frame_width) + "x" + std::to_string(cameras->frame_height) +
                               ", and it shows " + std::to_string(views) + " of " + std::to_string(width) + "x" +
                               std::to_string(height));
            for (std::size_t view = 0; view < views; ++view) out.places[view] = place_point(*cameras, view, *spot.at);
        } else {
            for (const auto& [view, place] : spot.views) {
                if (view >= views)
                    return refused(named + ": view " + std::to_string(view) + " is beyond the movie's " +
                                   std::to_string(views) + " views");
                // Written as a negation so that NaN is refused too. The far edges count as inside:
                // x may equal width.
                if (!(place[0] >= 0 && place[1] >= 0 && place[0] <= width && place[1] <= height))
                    return refused(named + ": its place in view " + std::to_string(view) + ", (" + number_text(place[0]) +
                                   ", " + number_text(place[1]) + "), is outside the frames of " + std::to_string(width) +
                                   "x" + std::to_string(height));
            }
            // Each row is filled from its own places only; nothing carries over from one row to
            // another.
            for (std::size_t row = 0; row < rows; ++row) {
                // The columns of this row given a place, in order.
                std::vector<std::size_t> given;
                // The map is ordered by view, so the columns come out ascending, and front() and
                // back() are the outermost given ones.
                for (const auto& [view, place] : spot.views)
                    if (view / columns == row) given.push_back(view % columns);
                if (given.empty()) continue;
                for (std::size_t column = 0; column < columns; ++column) {
                    // The given columns on either side, a turn away where the row wraps.
                    double before = -1, after = -1;
                    // Leaves the last given column not past this one and the first not before it.
                    // A given column is both, so before equals after there.
                    for (std::size_t c : given) {
                        if (c <= column) before = double(c);
                        if (c >= column && after < 0) after = double(c);
                    }
                    // With 8 columns and places at 1 and 5, column 7 has 5 before it and, one turn
                    // on, 1 + 8 = 9 after it, so it lies halfway between the two.
                    if (wraps && before < 0) before = double(given.back()) - double(columns);
                    if (wraps && after < 0) after = double(given.front() + columns);
                    // On a wrapping row a negative `before` is a column of the previous turn, so
                    // it only means "none" where the row does not wrap.
                    if (before < 0 && !wraps) continue;
                    if (after < 0) continue;
                    const auto at = [&](double c) {
                        // Brings a column of a neighbouring turn back into the row: with 8
                        // columns, -3 becomes 5 and 9 becomes 1. Adding columns first matters
                        // because std::fmod keeps the sign of a negative value.
                        return spot.views.at(row * columns + std::size_t(std::fmod(c + double(columns), double(columns))));
                    };
                    const std::array<double, 2> a = at(before), b = at(after);
                    // On a given column both neighbours are the same, and the test avoids dividing
                    // by zero.
                    const double t = after == before ? 0 : (double(column) - before) / (after - before);
                    point_in_view& p = out.places[row * columns + column];
                    p.x = a[0] + (b[0] - a[0]) * t;
                    p.y = a[1] + (b[1] - a[1]) * t;
                    // A view listed as hidden still gets its interpolated place; only its
                    // visibility is switched off.
                    p.visible = spot.hidden.count(row * columns + column) == 0;
                }
            }
        }
        placed.spots.push_back(std::move(out));
    }
    return placed;
}

}  // namespace viewer
