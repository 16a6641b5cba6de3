/*
 * Runs the capture command against a recording host and checks what it asked of that host, what
 * the finished run holds and what reached the object movie writer. A test sets the host's answers
 * first, calls run_command, then reads capture for the run's values, host for the recorded calls
 * and frames, and writer_double for the conversion. Tests that loop over cases build a fresh
 * scene_model for each, so that the calls they count belong to one run. The expected camera
 * positions are worked out here in double precision, without the matrix code under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/command.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

using run_test = capture_test;
using strings = std::vector<std::string>;

// Pi in double precision rather than deg_to_rad, so the expected positions do not depend on the
// constant the capture uses. The two differ by about 3 parts in 100 million, far below the
// tolerance of the orbit test.
constexpr double pi = 3.14159265358979323846;

// p turned about X by a, then about Y by b, both in degrees, about the pivot.
vec3 tilted_then_turned(vec3 p, vec3 pivot, double a_deg, double b_deg) {
    const double a = a_deg * pi / 180, b = b_deg * pi / 180;
    // The turns are about axes through the pivot, so the work is done on the offset from it and
    // the pivot is added back at the end.
    const double x = p.x - pivot.x, y = p.y - pivot.y, z = p.z - pivot.z;
    // Right-handed about X: a quarter turn carries an offset of (0, d, 0) to (0, 0, d).
    const double y1 = y * std::cos(a) - z * std::sin(a), z1 = y * std::sin(a) + z * std::cos(a);
    // Right-handed about Y, applied to the tilted z1: a quarter turn carries (0, 0, d) to (d, 0,
    // 0). The height y1 is not changed by it.
    const double x2 = x * std::cos(b) + z1 * std::sin(b), z2 = -x * std::sin(b) + z1 * std::cos(b);
    return {float(x2 + pivot.x), float(y1 + pivot.y), float(z2 + pivot.z)};
}

}  // namespace

// The columns close a circle, so 360 / 24 = 15. The rows run from pole to pole with both ends
// included, so 180 / (13 - 1) = 15. The views are 13 * 24 = 312.
TEST_F(run_test, the_initial_values_confirmed_capture_312_views_in_15_degree_steps) {
    run_command(host.scene());

    EXPECT_EQ(capture.params.columns, 24);
    EXPECT_EQ(capture.params.rows, 13);
    EXPECT_EQ(capture.params.column_step_deg, 15.0f);
    EXPECT_EQ(capture.params.row_step_deg, 15.0f);
    EXPECT_EQ(capture.params.total_views, 312);
    EXPECT_FALSE(capture.params.stereo);
    EXPECT_FALSE(capture.params.light_follows);
    // Half of the initial 4 degrees; it is derived even when stereo is off.
    EXPECT_EQ(capture.params.half_parallax_deg, 2.0f);

    ASSERT_EQ(host.calls_named("progress.set_range").size(), 1u);
    EXPECT_EQ(host.calls_named("progress.set_range")[0].arguments, (strings{"0", "312", "0"}));
    EXPECT_EQ(host.calls_named("progress.set_position")[0].arguments, (strings{"0", "0"}));
    EXPECT_EQ(host.frames.size(), 312u);
    EXPECT_EQ(host.steps, 312);
    EXPECT_EQ(capture.state.views_done, 312);

    // A failed ASSERT leaves the test here, before the reference to the first call is taken from
    // an empty list.
    ASSERT_EQ(writer_double::calls.size(), 1u);
    const writer_double::call& written = writer_double::calls[0];
    EXPECT_EQ(written.rows, 13);
    EXPECT_EQ(written.columns, 24);
    EXPECT_EQ(written.output_path, output.file("orbit.mov"));
    EXPECT_EQ(written.temporary_path, temp.file("orbit.mov"));
    // Noted by the double during its call, because a true answer makes the command delete the file
    // straight afterwards.
    EXPECT_TRUE(written.temporary_movie_existed);
    EXPECT_EQ(host.movie_paths, strings{temp.file("orbit.mov")});
    EXPECT_FALSE(file_exists(temp.file("orbit.mov")));  // deleted once the object movie was made

    ASSERT_EQ(host.progress_windows.size(), 1u);
    EXPECT_EQ(win32_stand_in::window_text(host.progress_windows[0]), "");  // gone with the dialog
    EXPECT_TRUE(host.reference_faults().empty()) << ::testing::PrintToString(host.reference_faults());
    EXPECT_EQ(host.borrowed_count_changes, 0);
    EXPECT_EQ(host.pixel_faults + host.camera_faults, 0);
}

// The kinds and ids are written as plain numbers, so a changed constant or a reordered item fails
// here. The group's begin, the switch inside it and the group's end share one title; kind and id
// tell them apart.
TEST_F(run_test, the_dialog_has_nine_items_in_order_with_their_shift_jis_titles) {
    run_command(host.scene());
    struct item {
        std::int32_t kind;
        const char* title;
        std::int32_t id;
        const char* unit;  // null for none
    } expected[] = {
        {3, "横分割", 0, "フレーム"}, {3, "縦分割", 1, "フレーム"}, {1, "上半球のみ", 2, nullptr},
        {1, "光源移動", 8, nullptr},  {9, "立体視", 6, nullptr},    {1, "立体視", 5, nullptr},
        {2, "手法/平行法/交差法", 3, nullptr}, {4, "視差", 4, "度"}, {10, "立体視", 7, nullptr},
    };
    const std::vector<recording::host_call> appended = host.calls_named("dialog.append_item");
    // Stops on a wrong count, as the loop below indexes expected by the number of items appended.
    ASSERT_EQ(appended.size(), std::size(expected));
    for (std::size_t i = 0; i < appended.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(host.items[i].kind, expected[i].kind);
        // The literals here are converted first, because the dialog hands the host Shift-JIS
        // bytes.
        EXPECT_EQ(host.items[i].title, shift_jis(expected[i].title));
        EXPECT_EQ(host.items[i].id, expected[i].id);
        EXPECT_EQ(host.items[i].has_unit, expected[i].unit != nullptr);
        if (expected[i].unit) {
            EXPECT_EQ(host.items[i].unit, shift_jis(expected[i].unit));
        }
    }
    // Checked by position: nothing is asked of the host before the dialog exists, and the title is
    // set before the first item.
    EXPECT_EQ(host.calls[0].name, "scene.create_dialog");
    EXPECT_EQ(host.calls[0].arguments, (strings{"0", "0"}));
    EXPECT_EQ(host.calls[1].name, "dialog.set_title");
    EXPECT_EQ(host.calls[1].arguments, (strings{"Gyrolume", "0"}));
}

// The switches and the method choice are not set by the command. What it does set must come before
// the dialog is shown, or the user would not see it.
TEST_F(run_test, only_the_divisions_and_the_parallax_get_initial_values) {
    run_command(host.scene());
    // Item handles count from 100 in the order of appending: 100 is item 1, 107 item 8.
    EXPECT_EQ(host.calls_named("dialog.set_int").size(), 2u);
    EXPECT_EQ(host.calls_named("dialog.set_int")[0].arguments, (strings{"100", "24", "0"}));
    EXPECT_EQ(host.calls_named("dialog.set_int")[1].arguments, (strings{"101", "13", "0"}));
    ASSERT_EQ(host.calls_named("dialog.set_float").size(), 1u);
    EXPECT_EQ(host.calls_named("dialog.set_float")[0].arguments, (strings{"107", "4", "0"}));
    EXPECT_LT(index_of("dialog.set_float"), index_of("dialog.ask"));
}

// Taking only the names that begin with dialog.get_ leaves the order of the reads, whatever calls
// stand around them.
TEST_F(run_test, the_items_are_read_back_in_order_after_the_save_dialog) {
    run_command(host.scene());
    strings reads;
    for (const recording::host_call& call : host.calls)
        if (call.name.rfind("dialog.get_", 0) == 0) reads.push_back(call.name + " " + call.arguments[0]);
    // The order is not that of the dialog: method (106) and parallax (107) are read before the
    // stereo switch (105), and the light switch (103) comes last.
    EXPECT_EQ(reads, (strings{"dialog.get_int 100", "dialog.get_int 101", "dialog.get_bool 102",
                              "dialog.get_selection 106", "dialog.get_float 107", "dialog.get_bool 105",
                              "dialog.get_bool 103"}));
    EXPECT_EQ(save_dialogs, 1);
    // The save dialog is no host call, so the first read directly follows ask in the record even
    // though the path was asked for in between.
    EXPECT_EQ(calls_after(host, "dialog.ask").front(), "dialog.get_int");
}

// The rig, the progress dialog and the movie output come after both dialogs, so declining either
// leaves only the dialog itself to give back.
TEST_F(run_test, declining_either_dialog_ends_the_run_with_nothing_else_done) {
    struct decline_case {
        const char* name;
        bool confirm_dialog;
        int save_dialogs_shown;
    } cases[] = {{"dialog not confirmed", false, 0}, {"save dialog cancelled", true, 1}};
    for (const decline_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording::scene_model fresh;
        fresh.answers.confirm = c.confirm_dialog;
        save_dialogs = 0;
        // Armed in both cases. In the first it must not be reached, which the count of 0 save
        // dialogs shows.
        cancel_save_dialog();
        run_command(fresh.scene());
        EXPECT_EQ(calls_after(fresh, "dialog.ask"), strings{"dialog.Release"});
        EXPECT_EQ(save_dialogs, c.save_dialogs_shown);
        EXPECT_TRUE(writer_double::calls.empty());
        EXPECT_TRUE(fresh.reference_faults().empty());
    }
}

// The edges of the step arithmetic: halving rounds up, the row step keeps the count as entered,
// and a zero divisor gives an infinite step instead of a failure.
TEST_F(run_test, the_counts_of_the_grid_and_what_each_gives) {
    // Infinity compares equal to itself, so the steps can be compared exactly.
    const float inf = std::numeric_limits<float>::infinity();
    struct grid_case {
        const char* name;
        std::int32_t rows_entered, columns;
        bool upper_hemisphere;
        // After halving: 13 / 2 is 6 with remainder 1, so 7 rows; 12 gives 6, and 1 stays 1.
        std::int32_t rows;
        // From the rows as entered: 7 rows kept of 13 still step by 180 / 12 = 15 and end at 90
        // degrees, the equator. No row gives 180 / (0 - 1) = -180.
        float row_step, column_step;
        std::int32_t views;
    } cases[] = {
        {"upper hemisphere of 13", 13, 24, true, 7, 15.0f, 15.0f, 168},
        {"upper hemisphere of 12", 12, 4, true, 6, float(180.0 / 11), 90.0f, 24},
        {"upper hemisphere of 1", 1, 4, true, 1, inf, 90.0f, 4},
        {"one row", 1, 5, false, 1, inf, 72.0f, 5},
        {"two rows", 2, 3, false, 2, 180.0f, 120.0f, 6},
        {"no row", 0, 4, false, 0, -180.0f, 90.0f, 0},
        {"no column", 13, 0, false, 13, 15.0f, inf, 0},
    };
    // With a single row the infinite tilt is applied only after the last view, so no rendered view
    // is affected. With no column the infinite turn is not applied at all, while 13 tilts still
    // follow.
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording::scene_model fresh;
        fresh.answers.ints[rows_id] = c.rows_entered;
        fresh.answers.ints[columns_id] = c.columns;
        fresh.answers.bools[upper_hemisphere_id] = c.upper_hemisphere;
        writer_double::reset();
        run_command(fresh.scene());

        EXPECT_EQ(capture.params.rows, c.rows);
        EXPECT_EQ(capture.params.row_step_deg, c.row_step);
        EXPECT_EQ(capture.params.column_step_deg, c.column_step);
        EXPECT_EQ(capture.params.total_views, c.views);
        EXPECT_EQ(fresh.calls_named("progress.set_range")[0].arguments[1], std::to_string(c.views));
        EXPECT_EQ(fresh.frames.size(), std::size_t(c.views));
        EXPECT_EQ(fresh.steps, c.views);
        // A turn after every view, a tilt after every row.
        EXPECT_EQ(fresh.calls_named("shape.transform").size() - 1, std::size_t(c.views + c.rows));
        // An empty grid is converted too, and the writer then receives a zero count.
        ASSERT_EQ(writer_double::calls.size(), 1u);
        EXPECT_EQ(writer_double::calls[0].rows, c.rows);
        EXPECT_EQ(writer_double::calls[0].columns, c.columns);
        EXPECT_FALSE(fresh.exists("Container"));
        EXPECT_TRUE(fresh.reference_faults().empty());
    }
}

// The step is reported after the view is rendered and the rig turned, so the cancelled view still
// counts and stays in the movie. The loop then returns without the tilt that would end the row.
TEST_F(run_test, a_cancel_at_the_first_view_still_converts_with_the_full_grid) {
    host.cancel_at_step = 1;
    run_command(host.scene());
    EXPECT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(capture.state.views_done, 1);
    EXPECT_EQ(host.steps, 1);
    // CameraL's placement, then the one turn after the view.
    EXPECT_EQ(count_of("shape.transform"), 2u);
    EXPECT_LT(index_of("rendering.add_movie_frame"), index_of("progress.step"));
    EXPECT_EQ(count_of("rendering.close_movie_output"), 1u);
    ASSERT_EQ(writer_double::calls.size(), 1u);
    // The writer gets the grid as chosen, not as reached: 13 by 24, although the movie holds one
    // frame.
    EXPECT_EQ(writer_double::calls[0].rows, 13);
    EXPECT_EQ(writer_double::calls[0].columns, 24);
    EXPECT_TRUE(writer_double::calls[0].temporary_movie_existed);
    EXPECT_FALSE(file_exists(temp.file("orbit.mov")));
    EXPECT_FALSE(host.exists("Container"));
    EXPECT_TRUE(host.reference_faults().empty());
}

// The command deletes the temporary movie only on a true answer, so a failed conversion keeps the
// rendered frames.
TEST_F(run_test, the_temporary_movie_stays_when_no_object_movie_was_made) {
    writer_double::answer = false;
    answer(2, 3);
    run_command(host.scene());
    ASSERT_EQ(writer_double::calls.size(), 1u);
    std::string frames;
    for (int i = 0; i < 6; ++i) frames += "frame\n";
    // One header line and one line for each of the 2 * 3 = 6 views, so the file is also shown to
    // be complete.
    EXPECT_EQ(file_content(temp.file("orbit.mov")), "recording host movie\n" + frames);
}

// The last title a run gave its progress window, read while the writer runs.
class progress_title_test : public capture_test {
protected:
    // The writer runs after the tear-down but before the progress dialog is released, the last
    // moment at which the title can be read. The hook holds this fixture's address and must not be
    // called once the fixture is gone.
    progress_title_test() {
        writer_double::on_call = [this] {
            titles.push_back(win32_stand_in::window_text(host.progress_windows.back()));
        };
    }
    strings titles;
};

// Each run builds its own capture_run, so the view count and the window handle start from zero and
// null again.
TEST_F(progress_title_test, a_second_run_starts_afresh) {
    answer(2, 3);
    run_command(host.scene());
    answer(1, 1);
    run_command(host.scene());
    EXPECT_EQ(capture.state.views_done, 1);
    // The frames are those of the latest run only, whereas progress_windows keeps one entry for
    // each of the two runs.
    EXPECT_EQ(host.frames.size(), 1u);
    ASSERT_EQ(host.progress_windows.size(), 2u);
    EXPECT_NE(host.progress_windows[0], host.progress_windows[1]);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "progress  6/6 (remain 0 sec)");
    // The new window was found afresh and counted from 0 again.
    EXPECT_EQ(titles[1], "progress  1/1 (remain 0 sec)");
    ASSERT_EQ(writer_double::calls.size(), 2u);
    EXPECT_EQ(writer_double::calls[1].rows, 1);
    EXPECT_EQ(writer_double::calls[1].columns, 1);
    EXPECT_TRUE(host.reference_faults().empty());
}

TEST_F(progress_title_test, the_progress_window_is_looked_up_until_found_and_then_kept) {
    answer(2, 3);
    // No window titled "progress" for the first two steps; the first retitle then changes
    // its title, so only a kept handle reaches it at the later steps.
    host.progress_window_at_step = 3;
    run_command(host.scene());
    ASSERT_EQ(host.progress_windows.size(), 1u);
    ASSERT_EQ(titles.size(), 1u);
    // The count comes from the views done, not from the titles set, so the steps without a window
    // are included.
    EXPECT_EQ(titles[0], "progress  6/6 (remain 0 sec)");
}

// Each row's 24 turns of 15 degrees add up to a full circle, so when a row ends only its tilt
// remains. That is why one tilt followed by one turn describes every frame.
TEST_F(run_test, the_eye_of_camera_l_orbits_row_by_row_and_column_by_column) {
    run_command(host.scene());
    const vec3 pivot = host.presets[1].target;
    const vec3 user_eye = host.presets[1].eye;
    const double distance = std::sqrt(std::pow(user_eye.x - pivot.x, 2) + std::pow(user_eye.y - pivot.y, 2) +
                                      std::pow(user_eye.z - pivot.z, 2));
    // The orbit starts straight above the pivot, at the distance of the user's eye from the
    // target. The eye therefore stays at the top through row 0, and at the bottom in row 12, while
    // the columns turn.
    const vec3 start{pivot.x, float(pivot.y + distance), pivot.z};
    ASSERT_EQ(host.frames.size(), 312u);
    for (int r = 0; r < 13; ++r) {
        for (int c = 0; c < 24; ++c) {
            // Frames are recorded row by row: row 2, column 3 is frame 2 * 24 + 3 = 51.
            const recording::frame_record& frame = host.frames[std::size_t(r * 24 + c)];
            SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(frame.camera_index, 3);  // three presets, then CameraL
            const vec3 expected = tilted_then_turned(start, pivot, r * 15.0, c * 15.0);
            // Each turn is applied on top of the last placement, so float rounding builds up: the
            // final frame comes after 311 turns and 12 tilts. Hence a tolerance instead of
            // equality.
            EXPECT_NEAR(frame.eye.x, expected.x, 2e-4);
            EXPECT_NEAR(frame.eye.y, expected.y, 2e-4);
            EXPECT_NEAR(frame.eye.z, expected.z, 2e-4);
            // The target lies on the pivot, which every turn and tilt leaves in place.
            EXPECT_NEAR(frame.target.x, pivot.x, 2e-4);
            EXPECT_NEAR(frame.target.y, pivot.y, 2e-4);
            EXPECT_NEAR(frame.target.z, pivot.z, 2e-4);
        }
    }
}

}  // namespace capture
