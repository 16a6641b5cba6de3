/*
 * Checks reading and placing of hotspots separately, on small texts and grids built in memory.
 * Reading is tested for its defaults, for the exact reason of each refusal and for its limits.
 * Placing is tested by interpolation on a turn that wraps and one that does not, by refusals, and
 * by a pair of cameras simple enough to work out by hand. Many expected values are whole reason
 * strings, so a changed wording in hotspots.cpp has to be changed here too.
 */
#include "viewer/hotspots.h"

#include <gtest/gtest.h>

#include <limits>

namespace viewer {
namespace {

// An end_pan of 360 makes a full turn, whose rows wrap; 180 gives rows that end at their first and
// last column.
qtvr::node_grid grid_of(int rows, int columns, double end_pan = 360) {
    qtvr::node_grid grid;
    grid.rows = rows;
    grid.columns = columns;
    grid.start_pan = 0;
    grid.end_pan = end_pan;
    grid.start_tilt = 0;
    grid.end_tilt = 0;
    return grid;
}

TEST(hotspots, a_file_read_with_its_defaults) {
    auto spots = read_hotspots(R"({"hotspots": [
        {"id": "lens", "label": "The lens", "link": "https://example.com/lens", "at": [1, 2.5, -3]},
        {"label": "Strap", "link": "parts/strap.html#top", "views": {"0": [10, 20], "3": [30, 40]}, "hidden": [2]}]})");
    // Asserted rather than expected, because the lines below dereference the result.
    ASSERT_TRUE(spots) << spots.failure().reason;
    ASSERT_EQ(spots->size(), 2u);
    EXPECT_EQ((*spots)[0].id, "lens");
    EXPECT_EQ((*spots)[0].at, (std::array<double, 3>{1, 2.5, -3}));
    // The second entry has no id, so it is named by its position, counted from 1.
    EXPECT_EQ((*spots)[1].id, "hotspot-2");
    EXPECT_EQ((*spots)[1].link, "parts/strap.html#top");
    EXPECT_EQ((*spots)[1].views.size(), 2u);
    EXPECT_EQ((*spots)[1].hidden, std::set<std::size_t>{2});
}

TEST(hotspots, every_bad_file_is_refused_naming_the_hotspot_and_the_field) {
    // Twelve nested lists are valid JSON, so it is the depth alone that gets this text refused.
    const std::string deep = std::string(12, '[') + std::string(12, ']');
    // Each text carries one fault, so its reason shows which check caught it. The first two also
    // pin wording of the JSON library, which may change with the library. The texts with
    // "alert(1)" need the delimiter R"j( because the )" in them would end a plain raw string.
    const struct {
        std::string text, reason;
    } cases[] = {
        {"{\"hotspots\": [", "not JSON: parse error at line 1, column 15: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {R"({"hotspots": [{"label": "a", "at": [2e308, 0, 0]}]})", "not JSON: number overflow parsing '2e308'"},
        {deep, "nested deeper than 8 levels"},
        {"[]", "holds no \"hotspots\": a list of hotspots"},
        {R"({"hotspots": [3]})", "hotspot 1 is not an object"},
        {R"({"hotspots": [{"label": "a", "at": [0, 0, 0], "colour": "red"}]})",
         "hotspot 1: unknown field \"colour\" (id, label, link, at, views, hidden)"},
        {R"({"hotspots": [{"id": "a b", "label": "a", "at": [0, 0, 0]}]})",
         "hotspot 1: the id is not 1 to 64 letters, digits, - or _"},
        {R"({"hotspots": [{"id": "a", "label": "a", "at": [0, 0, 0]}, {"id": "a", "label": "b", "at": [0, 0, 0]}]})",
         "hotspot 2: the id \"a\" is hotspot 1's too"},
        {R"({"hotspots": [{"label": "", "at": [0, 0, 0]}]})", "hotspot 1: needs a label, a text"},
        {R"({"hotspots": [{"label": ")" + std::string(201, 'x') + R"(", "at": [0, 0, 0]}]})",
         "hotspot 1: its label of 201 bytes is longer than 200"},
        {R"j({"hotspots": [{"label": "a", "link": "javascript:alert(1)", "at": [0, 0, 0]}]})j",
         "hotspot 1: the link \"javascript:alert(1)\" is not an http or https address or a relative one, without spaces"},
        {R"j({"hotspots": [{"label": "a", "link": " JavaScript:alert(1)", "at": [0, 0, 0]}]})j",
         "hotspot 1: the link \" JavaScript:alert(1)\" is not an http or https address or a relative one, without spaces"},
        {R"({"hotspots": [{"label": "a", "link": "data:text/html,x", "at": [0, 0, 0]}]})",
         "hotspot 1: the link \"data:text/html,x\" is not an http or https address or a relative one, without spaces"},
        {R"({"hotspots": [{"label": "a", "link": 7, "at": [0, 0, 0]}]})", "hotspot 1: the link is not a text"},
        {R"({"hotspots": [{"label": "a"}]})",
         "hotspot 1: needs either \"at\", a point of the model, or \"views\", its place in some views"},
        {R"({"hotspots": [{"label": "a", "at": [0, 0]}]})", "hotspot 1: \"at\" is not a point: [x, y, z]"},
        {R"({"hotspots": [{"label": "a", "at": [0, 0, 0], "hidden": [1]}]})",
         "hotspot 1: \"hidden\" is for \"views\"; a point of the model hides by itself"},
        {R"({"hotspots": [{"label": "a", "views": {}}]})",
         "hotspot 1: \"views\" is not an object of views and places: {\"0\": [x, y], ...}"},
        {R"({"hotspots": [{"label": "a", "views": {"-1": [0, 0]}}]})", "hotspot 1: view \"-1\" is not a view's number"},
        {R"({"hotspots": [{"label": "a", "views": {"4": [0, "x"]}}]})", "hotspot 1: the place in view 4 is not [x, y]"},
        {R"({"hotspots": [{"label": "a", "views": {"4": [0, 0]}, "hidden": [1.5]}]})",
         "hotspot 1: \"hidden\" is not a list of views' numbers"},
    };
    for (const auto& c : cases) {
        auto spots = read_hotspots(c.text);
        ASSERT_FALSE(spots) << c.text;
        // The whole reason is compared, so the number of the hotspot and the name of the field are
        // tested as well.
        EXPECT_EQ(spots.failure().reason, c.reason) << c.text;
    }
}

TEST(hotspots, too_many_or_too_large_is_refused_naming_the_limit) {
    std::string many = R"({"hotspots": [)";
    // One more than the limit of 256. The entries have no ids and get distinct defaults, so
    // nothing but their number is wrong.
    for (int i = 0; i < 257; ++i) many += std::string(i ? ", " : "") + R"({"label": "a", "at": [0, 0, 0]})";
    EXPECT_EQ(read_hotspots(many + "]}").failure().reason,
              "257 hotspots, more than the limit of 256 hotspots for the hotspots of one page (GYROLUME_HOTSPOTS raises it)");
    // One byte more than 1 << 20. Blanks alone are not JSON either, so this reason also shows that
    // the size is checked before the parse.
    EXPECT_EQ(read_hotspots(std::string((1 << 20) + 1, ' ')).failure().reason,
              "1048577 bytes, more than the limit of 1048576 bytes for one hotspots file (GYROLUME_HOTSPOT_FILE_BYTES raises it)");
}

TEST(hotspots, places_given_in_a_few_views_follow_the_turn_between_them) {
    hotspot spot;
    spot.id = spot.label = "s";
    // Row 0 of 8 columns round a full turn: given at columns 1 and 5; row 1: only column 6.
    spot.views = {{1, {10, 100}}, {5, {50, 140}}, {14, {70, 70}}};
    // View 3 lies between the two given columns, so it has a place to compute as well as a reason
    // to be hidden.
    spot.hidden = {3};
    // Three rows, so that row 2, views 16 to 23, has no place at all.
    auto placed = place_hotspots({spot}, grid_of(3, 8), 320, 240, std::nullopt);
    ASSERT_TRUE(placed) << placed.failure().reason;
    const std::vector<point_in_view>& p = placed->spots[0].places;
    ASSERT_EQ(p.size(), 24u);
    // Column 2 is a quarter of the way from 1 to 5: x = 10 + 40 * 0.25 = 20 and y = 100 + 40 *
    // 0.25 = 110.
    EXPECT_DOUBLE_EQ(p[2].x, 20);
    EXPECT_DOUBLE_EQ(p[2].y, 110);
    EXPECT_TRUE(p[2].visible);
    EXPECT_FALSE(p[3].visible);  // hidden where the file says so
    EXPECT_DOUBLE_EQ(p[3].x, 30);
    // Past column 5 the turn goes on to column 1 of the next turn: 6 and 7, then 0.
    EXPECT_DOUBLE_EQ(p[7].x, 30);
    // Column 0 has column 5 of the turn before, at 5 - 8 = -3, and column 1 after it. It is three
    // quarters along: x = 50 - 40 * 0.75 = 20 and y = 140 - 40 * 0.75 = 110.
    EXPECT_DOUBLE_EQ(p[0].x, 20);
    EXPECT_DOUBLE_EQ(p[0].y, 110);
    EXPECT_TRUE(p[0].visible);
    // One place in a row holds for all of it; a row without any is hidden.
    EXPECT_DOUBLE_EQ(p[8].x, 70);
    // View 8 is column 0 of row 1, whose only place is at column 6 (view 14 = 8 + 6). That one
    // place stands on both sides, so interpolation does not move it.
    EXPECT_TRUE(p[8].visible);
    EXPECT_FALSE(p[16].visible);

    // Half a turn does not wrap: beyond the first and last given it is hidden.
    auto half = place_hotspots({spot}, grid_of(3, 8, 180), 320, 240, std::nullopt);
    ASSERT_TRUE(half);
    // The same columns 0 and 7 were visible on the full turn; only end_pan differs.
    EXPECT_FALSE(half->spots[0].places[0].visible);
    EXPECT_FALSE(half->spots[0].places[7].visible);
    EXPECT_TRUE(half->spots[0].places[4].visible);
    // Between the given columns nothing changes without wrapping: column 4 is three quarters
    // along, 10 + 40 * 0.75 = 40.
    EXPECT_DOUBLE_EQ(half->spots[0].places[4].x, 40);
}

TEST(hotspots, what_the_movie_cannot_place_is_refused) {
    hotspot point;
    point.id = point.label = "p";
    point.at = std::array<double, 3>{0, 0, 0};
    // The grid and frame are fine; only the cameras are lacking.
    EXPECT_EQ(place_hotspots({point}, grid_of(1, 4), 64, 48, std::nullopt).failure().reason,
              "hotspot 1: \"at\" needs the cameras a capture keeps with its movie, and this movie has none; place it by \"views\"");
    view_cameras cameras;
    cameras.frame_width = 64;
    cameras.frame_height = 48;
    cameras.depth_width = 8;
    cameras.depth_height = 6;
    // Three cameras for four views. The frame sizes agree, so the number of views is what gets
    // them refused.
    cameras.views.resize(3);
    EXPECT_EQ(place_hotspots({point}, grid_of(1, 4), 64, 48, cameras).failure().reason,
              "the movie's cameras are for 3 views of 64x48, and it shows 4 of 64x48");
    hotspot place;
    place.id = place.label = "v";
    // A grid of 1 by 4 has views 0 to 3, so 4 is the first one beyond it.
    place.views = {{4, {1, 1}}};
    EXPECT_EQ(place_hotspots({place}, grid_of(1, 4), 64, 48, std::nullopt).failure().reason,
              "hotspot 1: view 4 is beyond the movie's 4 views");
    // Replaces the view refused above with one that exists. Its x of 65 is just outside, as 64
    // itself would still be accepted.
    place.views = {{2, {65, 1}}};
    EXPECT_EQ(place_hotspots({place}, grid_of(1, 4), 64, 48, std::nullopt).failure().reason,
              "hotspot 1: its place in view 2, (65, 1), is outside the frames of 64x48");
}

TEST(hotspots, a_point_of_the_model_is_placed_by_each_views_camera) {
    view_cameras cameras;
    cameras.frame_width = 64;
    cameras.frame_height = 48;
    cameras.depth_width = 8;
    cameras.depth_height = 6;
    // The views differ only by this sideways shift, which the projection multiplies by 100 and
    // then divides by the depth.
    for (float shift : {0.0f, 0.1f}) {
        view_camera view;
        // Looking along +Z from the origin, moved across by `shift` for the second view.
        view.projection = {100, 0, 32, -100 * shift, 0, -100, 24, 0, 0, 0, 1, 0, 0, 0, 1, 0};
        // One value for each cell of the 8 by 6 depth map. Infinity stands for nothing there, so
        // by itself no view covers the point.
        view.depth.assign(48, std::numeric_limits<float>::infinity());
        cameras.views.push_back(view);
    }
    // Something in front of the point and all round it in the second view.
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) cameras.views[1].depth[y * 8 + x] = 1;
    // At a depth of 5, nearer things such as the patch at depth 1 can cover it.
    hotspot point;
    point.id = point.label = "p";
    point.at = std::array<double, 3>{0.05, 0, 5};
    auto placed = place_hotspots({point}, grid_of(1, 2), 64, 48, cameras);
    ASSERT_TRUE(placed) << placed.failure().reason;
    const std::vector<point_in_view>& p = placed->spots[0].places;
    // The first view gives x = (100 * 0.05 + 32 * 5) / 5 = 165 / 5 = 33, and y = 24 * 5 / 5 = 24.
    EXPECT_DOUBLE_EQ(p[0].x, 33);
    EXPECT_TRUE(p[0].visible);
    // The shift takes 100 * 0.1 / 5 = 2 pixels off. It is compared with a tolerance because 0.1f
    // is not exact in binary.
    EXPECT_NEAR(p[1].x, 33 - 2, 1e-9);
    // Frame pixels are 8 to a depth cell, so (31, 24) falls about cell column 3.9 and row 3,
    // inside the patch of cells 2 to 4 that lies in front of the point.
    EXPECT_FALSE(p[1].visible);
}

}  // namespace
}  // namespace viewer
