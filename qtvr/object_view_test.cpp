/*
 * Checks the grid arithmetic against a JSON table of cases, then against a few grids written out
 * here. table() loads the cases, and two parameterized suites share them: one runs them all for
 * wrapping and the opening view, the other runs those that open at a view and checks times and
 * angles, including the way back to the view. The file is read while the tests are being
 * registered, so a missing file or key throws before a test body runs.
 */
#include "qtvr/object_view.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qtvr/object_movie_steps.h"

namespace qtvr {
namespace {

// One case of the table that the player's tests run too.
struct view_case {
    std::string name;
    grid_angles grid;
    bool wraps = false;
    // Nothing where the table holds null, which stands for a grid that has no view to open at.
    std::optional<grid_view> opens_at;
    // What the writer gives the view it opens at.
    long frame_duration = 0, time = 0;
    double pan = 0, tilt = 0;
};

// GoogleTest calls this to show a failing parameter, which gives the case's name in place of a
// dump of its bytes.
void PrintTo(const view_case& c, std::ostream* out) { *out << c.name; }

std::vector<view_case> table() {
    std::ifstream in(GYROLUME_OBJECT_VIEW_CASES);
    const nlohmann::json cases = nlohmann::json::parse(in).at("cases");
    std::vector<view_case> out;
    for (const nlohmann::json& c : cases) {
        view_case v;
        v.name = c.at("name");
        const nlohmann::json& g = c.at("grid");
        v.grid.columns = g.at("columns");
        v.grid.rows = g.at("rows");
        v.grid.start_pan = g.at("start_pan");
        v.grid.end_pan = g.at("end_pan");
        v.grid.start_tilt = g.at("start_tilt");
        v.grid.end_tilt = g.at("end_tilt");
        v.grid.initial_pan = g.at("initial_pan");
        v.grid.initial_tilt = g.at("initial_tilt");
        v.wraps = c.at("wraps");
        if (!c.at("opens_at").is_null()) v.opens_at = grid_view{c.at("opens_at").at("row"), c.at("opens_at").at("column")};
        // Without writes the duration, time and angles stay 0. A case that opens at a view needs
        // them filled in, because cases_with_views selects by opens_at alone and a duration of 0
        // puts every view at time 0.
        if (!c.at("writes").is_null()) {
            const nlohmann::json& w = c.at("writes");
            v.frame_duration = w.at("frame_duration");
            v.time = w.at("time");
            v.pan = w.at("pan");
            v.tilt = w.at("tilt");
        }
        out.push_back(v);
    }
    return out;
}

class object_view_case : public testing::TestWithParam<view_case> {};

TEST_P(object_view_case, opens_and_wraps_as_the_table_says) {
    const view_case& c = GetParam();
    EXPECT_EQ(pan_wraps(c.grid), c.wraps);
    const std::optional<grid_view> opened = initial_view(c.grid);
    // Stops the test when only one side has a view, so both optionals can be read below.
    ASSERT_EQ(opened.has_value(), c.opens_at.has_value());
    if (opened) {
        EXPECT_EQ(opened->row, c.opens_at->row);
        EXPECT_EQ(opened->column, c.opens_at->column);
    }
}

// The cases of grids with views, where the writer has a view to give its time and angles.
std::vector<view_case> cases_with_views() {
    std::vector<view_case> out;
    for (const view_case& c : table())
        if (c.opens_at) out.push_back(c);
    return out;
}

class object_view_writing : public testing::TestWithParam<view_case> {};

TEST_P(object_view_writing, writes_the_time_and_angles_the_table_says) {
    const view_case& c = GetParam();
    // The loop size is 1 in this suite, so a view's time is its index times the frame duration:
    // row 1, column 2 of 3 columns is 5 durations.
    EXPECT_EQ(time_of_view(*c.opens_at, c.grid.columns, 1, c.frame_duration), c.time);
    float pan = 0, tilt = 0;
    view_angles(TimeValue(c.time), TimeValue(c.frame_duration), std::int16_t(c.grid.columns), std::int16_t(c.grid.rows), 1,
                float(c.grid.start_pan), float(c.grid.end_pan), float(c.grid.start_tilt), float(c.grid.end_tilt), &pan,
                &tilt);
    // The float result is widened and compared exactly, so the table's angles must be values a
    // float can hold: 0.5 can match, 0.1 can't.
    EXPECT_EQ(pan, c.pan);
    EXPECT_EQ(tilt, c.tilt);
}

// View to time to angles and back to the view.
TEST_P(object_view_writing, comes_back_to_its_view_from_its_time_and_angles) {
    const view_case& c = GetParam();
    const std::int64_t time = time_of_view(*c.opens_at, c.grid.columns, 1, c.frame_duration);
    const grid_view at_time = view_at_time(time, c.frame_duration, 1, c.grid.columns);
    EXPECT_EQ(at_time, *c.opens_at);
    // The angles are narrowed to float first, so the nearest step has to absorb the rounding: a
    // pan slightly below its column's must still find that column.
    const std::optional<grid_view> back =
            nearest_view(c.grid, float(pan_of(c.grid, at_time.column)), float(tilt_of(c.grid, at_time.row)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *c.opens_at);
}

std::string case_name(const testing::TestParamInfo<view_case>& info) {
    std::string name;
    // GoogleTest takes only letters, digits and underscores in a test name. Names that differ only
    // in other characters, such as "a b" and "a-b", would collide. The cast matters because
    // isalnum is undefined for negative values other than EOF.
    for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(table, object_view_case, testing::ValuesIn(table()), case_name);
INSTANTIATE_TEST_SUITE_P(table, object_view_writing, testing::ValuesIn(cases_with_views()), case_name);

TEST(object_view, steps_divide_a_full_turn_by_the_columns_and_a_part_by_the_gaps) {
    grid_angles grid;
    grid.columns = 8;
    grid.rows = 3;
    grid.end_pan = 360;
    grid.start_tilt = 90;
    grid.end_tilt = -20;
    // A full turn has as many steps as columns, 360 / 8; the tilt has one step fewer than its
    // rows, 110 / 2.
    EXPECT_EQ(pan_step(grid), 45);
    EXPECT_EQ(tilt_step(grid), 55);
    grid.end_pan = 350;
    // Ten degrees short of a full turn, the last column sits on the end pan, leaving 7 gaps: 350 /
    // 7.
    EXPECT_EQ(pan_step(grid), 50);
    grid.columns = 1;
    grid.rows = 1;
    EXPECT_EQ(pan_step(grid), 0);
    EXPECT_EQ(tilt_step(grid), 0);
}

TEST(object_view, angles_far_beyond_the_grid_stay_in_it) {
    grid_angles grid;
    grid.columns = 24;
    grid.rows = 13;
    grid.end_pan = 360;
    grid.start_tilt = 90;
    grid.end_tilt = -20;
    // At 15 degrees a column this is 2185 steps, which wraps to column 1. The tilt lies thousands
    // of steps past the bottom and is held at the last row, 12.
    grid.initial_pan = 32767.99;
    grid.initial_tilt = -32768;
    const auto opened = initial_view(grid);
    ASSERT_TRUE(opened);
    EXPECT_GE(opened->column, 0);
    EXPECT_LT(opened->column, 24);
    EXPECT_EQ(opened->row, 12);
}

}  // namespace
}  // namespace qtvr
