// gyrolume capture from the outside: what it writes, read back by ffmpeg, libquicktime and
// gyrolume info, compared with renders made directly from where each view should be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/render/camera_projection.h"
#include "host/render/vector_math.h"
#include "quicktime/movie_file_reader.h"
#include "viewer/view_cameras.h"
#include "tests/capture_end_to_end/capture_run.h"
#include "tests/capture_end_to_end/expected_views.h"
#include "tests/support/open_to_others.h"

namespace capture_test {
namespace {

// The user's camera and light for every capture here, so the expected views are known.
const vec3 eye{0.5f, 0.4f, 9.0f}, target{0.0f, -0.3f, 0.0f}, light{0.3f, 1.0f, 0.6f};
// The same numbers as eye, target and light above, written as a user types them; the zoom of 40
// appears again in orbit_for. Change them together: the expected views are computed from the
// constants, while gyrolume sees just these options.
const std::vector<std::string> scene_options = {"--eye", "0.5,0.4,9", "--target", "0,-0.3,0",
                                                "--zoom", "40", "--light", "0.3,1,0.6"};

// The orbit the tests expect for a grid. Rows run from pole to pole with one at each end, so 4
// rows have 3 gaps of 60 degrees; columns go round in a circle without repeating the first, so 6
// columns are 60 degrees apart. rows has to be at least 2, or the tilt step divides by zero. The
// distance is the length of (0.5, 0.7, 9), about 9.04.
orbit orbit_for(int rows, int columns) {
    return {target, host::length(host::operator-(eye, target)), 180.0 / (rows - 1), 360.0 / columns, 40};
}

// No model is named, so gyrolume captures its default scene, the one render_default_scene draws
// for the comparisons. A test that captures a model of its own builds its arguments without this
// function.
std::vector<std::string> capture_args(const std::string& output, std::vector<std::string> more) {
    std::vector<std::string> args = {"capture", "-o", output};
    args.insert(args.end(), scene_options.begin(), scene_options.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Asks four readers about one movie: the message of the capture itself, libquicktime, gyrolume
// info and ffmpeg. A mistake shared by gyrolume's writer and its own reader would still show up in
// the other two.
TEST(capture_command, writes_an_object_movie_of_rows_by_columns_that_every_reader_agrees_on) {
    scratch_folder folder;
    std::string movie = folder.file("small.mov"), sheet = folder.file("small.png");
    process_result run = run_gyrolume(capture_args(movie, {"--columns", "5", "--rows", "3", "--size", "40x30",
                                                           "--sheet", sheet}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(movie + ": 3 rows x 5 columns of 40x30"), std::string::npos) << run.out;

    libquicktime_view lqt = read_with_libquicktime(movie);
    // Asserted, because a view that was not opened holds zeros and would bury the cause under
    // failures of every check that follows.
    ASSERT_TRUE(lqt.opened);
    EXPECT_EQ(lqt.video_tracks, 1);
    EXPECT_EQ(lqt.frames, 15);
    EXPECT_EQ(lqt.width, 40);
    EXPECT_EQ(lqt.height, 30);
    // No --codec is given, so this also fixes JPEG as the default.
    EXPECT_EQ(lqt.compressor, "jpeg");
    EXPECT_TRUE(lqt.object_movie);
    EXPECT_EQ(lqt.rows, 3);
    EXPECT_EQ(lqt.columns, 5);

    process_result info = run_gyrolume({"info", movie});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    // A frame lasts 60 units of a time scale of 600, a tenth of a second. The test of the opening
    // view below relies on the same 60 to turn a frame's number into a time.
    EXPECT_NE(info.out.find("frames 15, width 40, height 30, time scale 600, frame duration 60"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("columns 5, rows 3"), std::string::npos) << info.out;

    decoded_movie decoded = decode_with_ffmpeg(movie, 40, 30);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.frames.size(), 15u);
    EXPECT_TRUE(file_exists(sheet));
}

// Renders each expected view directly and compares it with the decoded frame. PNG is lossless, so
// what difference remains does not come from the codec and the limit can be tight.
TEST(capture_command, each_frame_is_the_view_from_its_place_on_the_orbit) {
    scratch_folder folder;
    const int rows = 4, columns = 6, w = 48, h = 36;
    std::string movie = folder.file("orbit.mov");
    process_result run = run_gyrolume(capture_args(movie, {"--columns", "6", "--rows", "4", "--size", "48x36",
                                                           "--codec", "png"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    decoded_movie decoded = decode_with_ffmpeg(movie, w, h);
    // Has to hold before the loops index the frames; with fewer of them the reads would run past
    // the end.
    ASSERT_EQ(decoded.frames.size(), std::size_t(rows * columns)) << decoded.error;
    orbit o = orbit_for(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Frames are stored row by row: row 2, column 3 of this 4 x 6 grid is frame 2 * 6 + 3
            // = 15.
            const auto& frame = decoded.frames[r * columns + c];
            double here = mean_difference(frame, render_default_scene(rig_camera(o, r, c), light, w, h));
            // The neighbouring view shows that the comparison can tell views apart. With a
            // difference of 0.2 for the right view, the next column has to differ by more than
            // 1.8. The top and bottom rows have to meet this too.
            double next = mean_difference(frame, render_default_scene(rig_camera(o, r, c + 1), light, w, h));
            EXPECT_LT(here, 1.0) << "row " << r << " column " << c;
            EXPECT_GT(next, 4 * here + 1) << "row " << r << " column " << c;
        }
    // A row closes on itself: its last column stands one column step before its first.
    for (int r = 0; r < rows; ++r) {
        const auto& first = decoded.frames[r * columns];
        const auto& last = decoded.frames[r * columns + columns - 1];
        // With 6 columns a step is 60 degrees, so column -1 stands at -60, the same place as
        // column 5 at 300. In the same way, column 6 on the next line stands at 360, which is
        // column 0. A grid that spread its columns over 360 / 5 degrees would fail here.
        EXPECT_LT(mean_difference(last, render_default_scene(rig_camera(o, r, -1), light, w, h)), 1.0) << r;
        EXPECT_LT(mean_difference(first, render_default_scene(rig_camera(o, r, columns), light, w, h)), 1.0) << r;
    }
}

// Each view's camera travels with the movie in an item of ours that every other reader skips: a
// point of the scene lands where the rig's camera for that view puts it, and the depth image
// holds the scene in front and nothing around it.
TEST(capture_command, keeps_each_views_camera_with_the_movie_and_other_readers_skip_it) {
    scratch_folder folder;
    const int rows = 3, columns = 4, w = 64, h = 48;
    std::string movie = folder.file("cameras.mov");
    process_result run = run_gyrolume(capture_args(movie, {"--columns", "4", "--rows", "3", "--size", "64x48"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // First the readers that know nothing of the extra item: they have to see an ordinary object
    // movie with all 12 frames.
    libquicktime_view lqt = read_with_libquicktime(movie);
    EXPECT_TRUE(lqt.object_movie);
    EXPECT_EQ(lqt.frames, rows * columns);
    EXPECT_EQ(decode_with_ffmpeg(movie, w, h).frames.size(), std::size_t(rows * columns));
    process_result info = run_gyrolume({"info", movie});
    // The depth image has an eighth of the view's width and height: 64 / 8 = 8 by 48 / 8 = 6. The
    // index arithmetic on depth further down relies on this 8 x 6 layout.
    EXPECT_NE(info.out.find("\nview cameras: 12 views of 64x48, depth 8x6\n"), std::string::npos) << info.out;
    process_result json = run_gyrolume({"info", "--json", movie});
    // The closing brace and newline in the expected text fix view_cameras as the last member of
    // the JSON object.
    EXPECT_NE(json.out.find(", \"view_cameras\": \"12 views of 64x48, depth 8x6\"}\n"), std::string::npos) << json.out;

    auto read = quicktime::read_movie_file(movie);
    ASSERT_TRUE(read);
    auto cameras = viewer::movie_view_cameras(*read);
    // Two questions in one: the outer value tells whether the movie could be examined, the inner
    // one whether it holds the item. A movie without the item is no error, as the stereo pair at
    // the end of this test shows.
    ASSERT_TRUE(cameras && *cameras);
    ASSERT_EQ((*cameras)->views.size(), std::size_t(rows * columns));
    const orbit o = orbit_for(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const host::camera_view camera = rig_camera(o, r, c);
            const host::view_basis basis = host::look_at(camera);
            const host::projection p = host::init_projection(camera, w, h);
            // The cameras look at the target, so that point tells little about which view is
            // which. The second point lies off it and lands elsewhere as the camera moves round,
            // so cameras stored in the wrong order would be noticed.
            for (const vec3 point : {target, vec3{0.4f, 0.2f, -0.3f}}) {
                const host::screen_point expected = host::to_screen(basis.to_view(point), p);
                const viewer::point_in_view placed = viewer::place_point(**cameras, r * columns + c, {point.x, point.y, point.z});
                // A twentieth of a pixel of the 64x48 view leaves room for rounding in the stored
                // camera, not for a camera in another place.
                EXPECT_NEAR(placed.x, expected.x, 0.05) << r << "," << c;
                EXPECT_NEAR(placed.y, expected.y, 0.05) << r << "," << c;
            }
            // The scene fills the middle of every view and leaves the corners empty.
            const std::vector<float>& depth = (*cameras)->views[r * columns + c].depth;
            EXPECT_TRUE(std::isinf(depth[0])) << r << "," << c;
            EXPECT_GT(depth[3 * 8 + 4], 0) << r << "," << c;
            // Twice the distance from eye to target is a generous upper bound. It rejects an
            // infinite depth, which the check for more than 0 above would let through.
            EXPECT_LT(depth[3 * 8 + 4], 2 * host::length(host::operator-(camera.eye, target))) << r << "," << c;
        }

    // A stereo pair comes of two cameras: no item.
    std::string pair = folder.file("pair.mov");
    ASSERT_EQ(run_gyrolume(capture_args(pair, {"--columns", "3", "--rows", "3", "--size", "32x24", "--stereo", "parallel"})).exit_code, 0);
    auto pair_movie = quicktime::read_movie_file(pair);
    ASSERT_TRUE(pair_movie);
    auto none = viewer::movie_view_cameras(*pair_movie);
    // The outer value has to be true and the inner one empty: the movie was examined without an
    // error and holds no cameras.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// The record's angles and the movie's current, poster and preview times all name the view the
// movie opens at: the front at eye level unless --initial names another camera's angles.
TEST(capture_command, opens_at_the_front_at_eye_level_or_at_the_view_asked) {
    scratch_folder folder;
    const int rows = 5, columns = 4;
    const orbit o = orbit_for(rows, columns);
    // One case: the extra options, the row and column the movie should open at, and the start of
    // the line in which gyrolume info shows the record's angles.
    struct opening {
        std::vector<std::string> initial;
        int row, column;
        const char* record;
    };
    // Five rows are 45 degrees apart and four columns 90. Without options the movie opens at row
    // 2, which is 90 - 2 * 45 = 0 degrees above the target, and column 0. With --initial 90,90 it
    // opens at the top row and at a pan of 90, which is column 1.
    for (const opening& c : {opening{{}, 2, 0, "initial pan 0, initial tilt 35"},
                             opening{{"--initial", "90,90"}, 0, 1, "initial pan 90, initial tilt 90"}}) {
        const std::string movie = folder.file("opening.mov");
        // Both cases write the same opening.mov, so the second would be refused without --force.
        std::vector<std::string> more = {"--columns", "4", "--rows", "5", "--size", "40x30", "--codec", "png", "--force"};
        more.insert(more.end(), c.initial.begin(), c.initial.end());
        process_result run = run_gyrolume(capture_args(movie, more));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        process_result info = run_gyrolume({"info", movie});
        // A time is the frame's number times its duration of 60: row 2, column 0 is frame 2 * 4 +
        // 0 = 8 at time 480, and row 0, column 1 is frame 1 at time 60.
        const std::string time = std::to_string((c.row * columns + c.column) * 60);
        EXPECT_NE(info.out.find("current time " + time + ", poster time " + time + ", preview time " + time),
                  std::string::npos) << info.out;
        EXPECT_NE(info.out.find(std::string(c.record) + ", reserved end 0, initial row " + std::to_string(c.row) +
                                ", initial column " + std::to_string(c.column)),
                  std::string::npos) << info.out;
        // The numbers alone could agree on the wrong picture, so the frame at that place is also
        // compared with the view it should show.
        decoded_movie decoded = decode_with_ffmpeg(movie, 40, 30);
        ASSERT_EQ(decoded.frames.size(), std::size_t(rows * columns)) << decoded.error;
        const host::camera_view camera = rig_camera(o, c.row, c.column);
        EXPECT_LT(mean_difference(decoded.frames[c.row * columns + c.column], render_default_scene(camera, light, 40, 30)),
                  1.0);
        if (c.initial.empty()) {
            EXPECT_NEAR(camera.eye.y, camera.target.y, 1e-3);  // level with the target
        }
    }
}

TEST(capture_command, stereo_frames_are_twice_as_wide_with_one_eye_in_each_half) {
    // w and h are the size of one eye's view, as --size takes it. The movie's frames are 2 * w =
    // 64 pixels wide, and this doubled width is what the decoder and half_of need.
    const int rows = 3, columns = 3, w = 32, h = 24;
    orbit o = orbit_for(rows, columns);
    for (std::string method : {"parallel", "cross"}) {
        scratch_folder folder;
        std::string movie = folder.file("stereo.mov");
        process_result run = run_gyrolume(capture_args(movie, {"--columns", "3", "--rows", "3", "--size", "32x24",
                                                               "--codec", "png", "--stereo", method, "--parallax", "30"}));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_with_libquicktime(movie).width, 2 * w);
        decoded_movie decoded = decode_with_ffmpeg(movie, 2 * w, h);
        ASSERT_EQ(decoded.frames.size(), std::size_t(rows * columns)) << decoded.error;
        // Parallel viewing puts the eye turned towards -X on the left; cross viewing swaps them.
        double left_offset = method == "parallel" ? 15 : -15;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const auto& frame = decoded.frames[r * columns + c];
                auto left = render_default_scene(rig_camera(o, r, c, left_offset), light, w, h);
                auto right = render_default_scene(rig_camera(o, r, c, -left_offset), light, w, h);
                double left_error = mean_difference(half_of(frame, 2 * w, h, 0), left);
                double right_error = mean_difference(half_of(frame, 2 * w, h, 1), right);
                EXPECT_LT(left_error, 1.0) << method << " " << r << "," << c;
                EXPECT_LT(right_error, 1.0) << method << " " << r << "," << c;
                // Each half is far nearer its own eye's view than the other eye's.
                EXPECT_LT(3 * left_error, mean_difference(half_of(frame, 2 * w, h, 0), right)) << method;
                EXPECT_LT(3 * right_error, mean_difference(half_of(frame, 2 * w, h, 1), left)) << method;
            }
    }
}

// Given a name without an extension, the capture adds .mov. The folder's one entry shows that no
// file called plain was written besides.
TEST(capture_command, names_the_movie_as_the_save_dialog_does) {
    scratch_folder folder;
    process_result run = run_gyrolume(capture_args(folder.file("plain"), {"--columns", "2", "--rows", "2", "--size", "16x12"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"plain.mov"});
    EXPECT_EQ(read_with_libquicktime(folder.file("plain.mov")).frames, 4);
}

TEST(capture_command, leaves_no_temporary_movie_after_success) {
    scratch_folder folder;
    std::string temporary = folder.file("tmp");
    mkdir(temporary.c_str(), 0700);
    process_result run = run_gyrolume(capture_args(folder.file("out.mov"), {"--columns", "2", "--rows", "2", "--size", "16x12"}),
                                      {"TMPDIR=" + temporary});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // rmdir refuses a folder that holds anything, so its success is the proof that nothing was
    // left there.
    EXPECT_EQ(rmdir(temporary.c_str()), 0) << "left behind in " << temporary;
}

TEST(capture_command, refuses_a_folder_that_takes_no_files_before_rendering) {
    // A folder that exists but takes no new files, whoever runs the test.
    std::string movie = "/proc/gyrolume-capture-test.mov";
    process_result run = run_gyrolume(capture_args(movie, {"--columns", "3", "--rows", "2", "--size", "16x12"}));
    EXPECT_EQ(run.exit_code, 1);
    // Progress goes to stderr as well, where other tests wait for it. That the refusal is all of
    // stderr therefore shows that it came before the first view was rendered.
    EXPECT_EQ(run.err, "gyrolume capture: " + movie + ": cannot write in /proc: No such file or directory\n");
}

// The module keeps Windows' limit of 259 bytes a path, and writes through the claim's open folder
// (/proc/self/fd/N/c.mov), whose path is short however deep the folder: a deep folder is captured.
// (Only where /proc is missing does the module write by the claim's path, and a folder too deep
// for it is refused before rendering.)
TEST(capture_command, captures_into_a_folder_deeper_than_the_modules_path_limit) {
    scratch_folder folder;
    std::string deep = folder.path();
    // mkdir makes one level at a time, so every level is created as the path grows. Each adds 41
    // bytes: from a scratch path of 30 bytes the lengths are 71, 112, 153, 194, 235 and 276. The
    // names of 40 bytes stay well under the file system's own limit for a single name.
    while (deep.size() < 250) {
        deep += "/" + std::string(40, 'd');
        mkdir(deep.c_str(), 0700);
    }
    process_result run = run_gyrolume(capture_args(deep + "/c.mov", {"--columns", "2", "--rows", "2", "--size", "16x12"}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_with_libquicktime(deep + "/c.mov").frames, 4);
}

// The temporary movie goes into the run's claim beside the movie, never into TMPDIR, where
// nothing would ever remove what a killed run left.
TEST(capture_command, needs_no_temporary_folder_and_writes_nothing_there) {
    scratch_folder folder;
    write_text(folder.file("file"), "");
    mkdir(folder.file("tmp").c_str(), 0700);
    // Three values of TMPDIR: a path that does not exist, a regular file and an empty folder. The
    // first two would fail a capture that tried to use them, the third would show what it left
    // there.
    for (const std::string& temporary : {folder.file("missing"), folder.file("file"), folder.file("tmp")}) {
        // The three rounds write the same out.mov, so --force is needed from the second one on.
        process_result run = run_gyrolume(capture_args(folder.file("out.mov"), {"--columns", "2", "--rows", "2",
                                                                               "--size", "16x12", "--force"}),
                                          {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_with_libquicktime(folder.file("out.mov")).frames, 4);
    }
    EXPECT_EQ(rmdir(folder.file("tmp").c_str()), 0) << "something left in TMPDIR";
}

TEST(capture_command, keeps_the_rendered_views_when_the_object_movie_cannot_be_written) {
    scratch_folder folder;
    const std::vector<std::string> grid = {"--columns", "3", "--rows", "2", "--size", "16x12"};
    process_result free = run_gyrolume(capture_args(folder.file("free.mov"), grid));
    ASSERT_EQ(free.exit_code, 0) << free.err;
    // Room for the temporary movie but not for the object movie, a little larger.
    std::string movie = folder.file("full.mov");
    // The same grid gives the same bytes, so the size of the free movie is known to be what this
    // one needs. A limit one byte below it lets the capture get as far as possible and stops it at
    // the object movie.
    process_result run = run_gyrolume_with_file_limit(capture_args(movie, grid), read_bytes(folder.file("free.mov")).size() - 1);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("gyrolume capture: " + movie + ": cannot write: File too large\n"), std::string::npos)
        << run.err;
    const std::string said = movie + ": the object movie could not be written; the 6 rendered views are kept in ";
    std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    // The path of the kept views is read from the message, from the end of the fixed text to the
    // end of the line, because the claim's name differs from run to run.
    std::string kept = run.err.substr(at + said.size());
    kept = kept.substr(0, kept.find('\n'));
    libquicktime_view lqt = read_with_libquicktime(kept);
    EXPECT_TRUE(lqt.opened) << kept;
    EXPECT_EQ(lqt.frames, 6);
    // In the claim beside the movie, which the same command takes up once there is room.
    EXPECT_EQ(kept.rfind(folder.path() + "/.g", 0), 0u) << kept;
    // "/views/full.mov" has 15 characters, the length cut from the end of the path.
    EXPECT_EQ(kept.substr(kept.size() - 15), "/views/full.mov") << kept;
    // The same command without the limit. It has to say that it uses the 3 x 2 = 6 kept views, and
    // its result has to equal the movie of the run that met no limit.
    process_result again = run_gyrolume(capture_args(movie, grid));
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.err.find("gyrolume capture: taking up the 6 views kept in "), std::string::npos) << again.err;
    EXPECT_EQ(read_bytes(movie), read_bytes(folder.file("free.mov")));
    std::vector<std::string> left = folder.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"free.mov", "full.mov"}));  // nothing else left beside them
}

// Two runs into one name (the catalogue guide's parallel recipe with two models of one name): the one
// that finishes second keeps its movie aside and fails, naming it, rather than replace the other's.
TEST(capture_command, never_replaces_a_movie_that_appeared_while_it_ran_unless_forced) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "no --force");
        scratch_folder folder;
        const std::string movie = folder.file("race.mov");
        std::vector<std::string> grid = {"--columns", "6", "--rows", "4", "--size", "16x12"};
        if (force) grid.push_back("--force");
        // 6 columns x 4 rows are 24 views, so "/24" shows that the capture is past its check for
        // an existing output. The file is written while gyrolume stands stopped, so it is there
        // before the finished movie is put in place.
        process_result run = run_gyrolume_meanwhile(capture_args(movie, grid), "/24",
                                                    [&] { write_text(movie, "the other run's movie"); });
        if (force) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(read_with_libquicktime(movie).frames, 24);
            EXPECT_EQ(folder.entries(), std::vector<std::string>{"race.mov"});
            continue;
        }
        // Lost to another run: worth another try, which finds the other run's movie there.
        EXPECT_EQ(run.exit_code, 75);
        // The other file still has its own text, so it was neither replaced nor written into.
        EXPECT_EQ(read_bytes(movie), "the other run's movie");
        const std::string said = "gyrolume capture: " + movie +
                                 ": another file appeared there while this capture ran (another run's?) and is left as "
                                 "it is; this capture's object movie is kept in ";
        const std::size_t at = run.err.find(said);
        ASSERT_NE(at, std::string::npos) << run.err;
        std::string kept = run.err.substr(at + said.size());
        // The path ends where the hint about --force begins, so the hint is cut off before the
        // file is opened.
        kept = kept.substr(0, kept.find(" (give --force to replace it)\n"));
        EXPECT_EQ(kept.substr(0, folder.path().size() + 3), folder.path() + "/.g") << kept;
        // All 24 views are in the movie kept aside: losing the name does not cost the work already
        // done.
        EXPECT_EQ(read_with_libquicktime(kept).frames, 24);
    }
}

// In a shared folder without the sticky bit, another user renames the running capture's claim
// away and puts a link to the user's private folder in its place: the module still writes into
// the claim, the movie is put in place from it, and the private folder is left as it was.
TEST(capture_command, a_claim_swapped_for_a_link_while_it_runs_changes_nothing_it_writes) {
    scratch_folder folder;
    const std::string shared = folder.file("movies"), private_folder = folder.file("private");
    mkdir(shared.c_str(), 02775);
    // mkdir's mode is reduced by the umask, and its set-group-ID bit cannot be relied on, so chmod
    // sets the mode 2775 exactly.
    chmod(shared.c_str(), 02775);
    mkdir(private_folder.c_str(), 0700);
    // Each file holds its own name as its text. One is called spin.mov like the movie being
    // captured, so a write that followed the link would overwrite it and show in the comparison
    // below.
    for (const char* name : {"spin.mov", "notes.txt", "taxes.pdf"}) write_text(private_folder + "/" + name, name);
    const std::string movie = shared + "/spin.mov";
    process_result run = run_gyrolume_meanwhile(
            capture_args(movie, {"--columns", "6", "--rows", "4", "--size", "16x12"}), "/24", [&] {
                for (const auto& entry : std::filesystem::directory_iterator(shared)) {
                    const std::string claim = entry.path().string();
                    // The claim is found by its prefix, as the rest of its name is not known in
                    // advance.
                    if (entry.path().filename().string().rfind(".g", 0) != 0) continue;
                    std::filesystem::rename(claim, shared + "/.gMovedAway");
                    std::filesystem::create_directory_symlink(private_folder, claim);
                    // Stops after the first claim. The folder has just been changed under the
                    // iterator, and the new name .gMovedAway starts with the same prefix, so going
                    // on could swap it a second time.
                    return;
                }
                // Reached when no entry had the prefix. Without this failure the test would pass
                // although nothing had been swapped.
                ADD_FAILURE() << "no claim in " << shared;
            });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_with_libquicktime(movie).frames, 24);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(private_folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "spin.mov", "taxes.pdf"}));
    EXPECT_EQ(read_bytes(private_folder + "/spin.mov"), "spin.mov");
    // The claim, moved, is emptied; the link in its place, another's now, is left alone.
    EXPECT_TRUE(std::filesystem::is_empty(shared + "/.gMovedAway"));
}

TEST(capture_command, the_first_interrupt_ends_the_capture_with_the_views_so_far) {
    scratch_folder folder;
    std::string movie = folder.file("cancelled.mov");
    // The default grid, slow enough at this size to be interrupted in the middle.
    process_result run = run_gyrolume_signalled(capture_args(movie, {"--size", "200x150"}), {SIGINT}, "/312");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    libquicktime_view lqt = read_with_libquicktime(movie);
    ASSERT_TRUE(lqt.opened);
    // At least one view and fewer than all 312: otherwise the signal came too late and the test
    // would show nothing.
    EXPECT_GE(lqt.frames, 1);
    EXPECT_LT(lqt.frames, 312);
    EXPECT_EQ(lqt.rows, 13);  // the record still names the whole grid
    EXPECT_EQ(lqt.columns, 24);
    EXPECT_NE(run.out.find("cancelled: " + movie + " holds the " + std::to_string(lqt.frames) + " views rendered of 13 x 24"),
              std::string::npos)
        << run.out;
}

// One way to stop a capture: a name for the test's title and the signals in the order they are
// sent. The last one is the signal the run has to end by and name in its message.
struct stopping_signals {
    const char* name;
    std::vector<int> signals;
};
// GoogleTest finds this function by the type's namespace and uses it to print the parameter;
// without it a failure would show the bytes of the struct.
void PrintTo(const stopping_signals& c, std::ostream* out) { *out << c.name; }

class capture_stopped : public ::testing::TestWithParam<stopping_signals> {};

// SIGTERM, SIGHUP or a second Ctrl-C: the view under way is finished, the temporary movie is
// closed whole, nothing is converted, and the message says where the views are kept.
TEST_P(capture_stopped, keeps_the_playable_views_and_converts_nothing) {
    scratch_folder folder;
    std::string movie = folder.file("stopped.mov"), temporary = folder.file("tmp");
    mkdir(temporary.c_str(), 0700);
    // Views large enough that a second interrupt arrives while the one under way is rendered,
    // also on a loaded machine (one of 1600x1200 takes some 40 ms on 15 processors).
    process_result run = run_gyrolume_signalled(capture_args(movie, {"--size", "3200x2400"}), GetParam().signals,
                                                "/312", {"TMPDIR=" + temporary});
    // With two interrupts, both the ending and the message are those of the last signal sent.
    EXPECT_EQ(run.signal, GetParam().signals.back()) << run.err;
    EXPECT_FALSE(file_exists(movie));
    EXPECT_EQ(rmdir(temporary.c_str()), 0) << "something left in TMPDIR";
    const std::string said = std::string("gyrolume capture: stopped by SIG") + sigabbrev_np(GetParam().signals.back()) +
                             "; nothing was converted; the ";
    std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    // stoi reads the digits after the fixed text and stops at the first character that is none.
    // How many views were finished depends on the machine's speed, so the count is taken from the
    // message and held against the file below.
    const int views = std::stoi(run.err.substr(at + said.size()));
    const std::string kept_at = "views rendered are kept, playable, in ";
    std::size_t place = run.err.find(kept_at);
    ASSERT_NE(place, std::string::npos) << run.err;
    std::string kept = run.err.substr(place + kept_at.size());
    kept = kept.substr(0, kept.find('\n'));
    // Beside the movie, in the run's claim, which the same command takes up.
    EXPECT_EQ(kept.rfind(folder.path() + "/.g", 0), 0u) << kept;
    // "/views/stopped.mov" has 18 characters.
    EXPECT_EQ(kept.substr(kept.size() - 18), "/views/stopped.mov") << kept;
    libquicktime_view lqt = read_with_libquicktime(kept);
    EXPECT_TRUE(lqt.opened) << kept;
    EXPECT_GE(views, 1);
    // The message, the file's frame count and, further down, the count of missing views have to
    // tell the same story.
    EXPECT_EQ(lqt.frames, views);

    // The command it prints makes the object movie of the whole grid from the views kept.
    const std::string finish_at = "gyrolume capture: this finishes the object movie: gyrolume ";
    place = run.err.find(finish_at);
    ASSERT_NE(place, std::string::npos) << run.err;
    std::string command = run.err.substr(place + finish_at.size());
    command = command.substr(0, command.find('\n'));
    // The grid has to be part of the command, since the number of kept views does not reveal it.
    EXPECT_EQ(command, "convert " + kept + " " + movie + " --rows 13 --columns 24");
    // As a shell reads it.
    std::string said_by_convert;
    // Runs the printed text through a shell, as a user who pastes it would, instead of splitting
    // it into arguments here. The 2>&1 brings the note about missing views into what popen reads.
    FILE* shell = popen((std::string(GYROLUME_EXECUTABLE) + " " + command + " 2>&1").c_str(), "r");
    ASSERT_NE(shell, nullptr);
    for (int c; (c = std::fgetc(shell)) != EOF;) said_by_convert += char(c);
    EXPECT_EQ(pclose(shell), 0) << said_by_convert;
    // If 5 views were kept, 312 - 5 = 307 are reported missing.
    EXPECT_NE(said_by_convert.find(std::to_string(312 - views) + " views are missing"), std::string::npos)
            << said_by_convert;
    libquicktime_view object = read_with_libquicktime(movie);
    EXPECT_TRUE(object.object_movie);
    EXPECT_EQ(object.columns, 24);
    // The record names the whole grid of 13 x 24, while the movie holds just the frames that were
    // rendered.
    EXPECT_EQ(object.rows, 13);
    EXPECT_EQ(object.frames, views);
    std::remove(movie.c_str());
    const std::string kept_folder = kept.substr(0, kept.rfind('/'));
    std::remove(kept.c_str());
    // The settings file lies beside the kept views. With both removed, the two rmdir calls below
    // succeed only if the views folder held nothing more and the claim around it held nothing but
    // that folder. The order matters, as the inner folder has to go first.
    std::remove((kept_folder + "/settings").c_str());
    EXPECT_EQ(rmdir(kept_folder.c_str()), 0);
    EXPECT_EQ(rmdir(kept_folder.substr(0, kept_folder.rfind('/')).c_str()), 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});  // nothing else of the run beside the movie
}

INSTANTIATE_TEST_SUITE_P(signals, capture_stopped,
                         ::testing::Values(stopping_signals{"term", {SIGTERM}}, stopping_signals{"hangup", {SIGHUP}},
                                           stopping_signals{"second_interrupt", {SIGINT, SIGINT}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(capture_command, discards_the_views_on_abort_when_asked) {
    scratch_folder folder;
    std::string movie = folder.file("stopped.mov"), temporary = folder.file("tmp");
    mkdir(temporary.c_str(), 0700);
    process_result run = run_gyrolume_signalled(capture_args(movie, {"--size", "400x300", "--discard-on-abort"}),
                                                {SIGTERM}, "/312", {"TMPDIR=" + temporary});
    EXPECT_EQ(run.signal, SIGTERM) << run.err;
    // The wording differs from that of a stopped capture that keeps its views, which goes on to
    // say where they are.
    EXPECT_NE(run.err.find("nothing was converted, and the "), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists(movie));
    EXPECT_EQ(rmdir(temporary.c_str()), 0) << "left behind in " << temporary;
}

TEST(capture_command, the_movie_is_the_same_with_one_encoder_and_with_many) {
    // One lossless and one lossy codec. The second word of each list, png or jpeg, labels the
    // failures below.
    const std::vector<std::vector<std::string>> encodings = {{"--codec", "png"}, {"--codec", "jpeg", "--quality", "75"}};
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding[1]);
        scratch_folder folder;
        std::string one = folder.file("one.mov"), many = folder.file("many.mov");
        std::vector<std::string> grid = {"--columns", "6", "--rows", "4", "--size", "64x48"};
        grid.insert(grid.end(), encoding.begin(), encoding.end());
        std::vector<std::string> with_one = grid, with_many = grid;
        // With eight encoders the frames may be finished in another order than they were rendered.
        // Equal bytes show that this order leaves no trace in the movie.
        with_one.insert(with_one.end(), {"--encoders", "1"});
        with_many.insert(with_many.end(), {"--encoders", "8"});
        process_result first = run_gyrolume(capture_args(one, with_one));
        process_result second = run_gyrolume(capture_args(many, with_many));
        ASSERT_EQ(first.exit_code, 0) << first.err;
        ASSERT_EQ(second.exit_code, 0) << second.err;
        EXPECT_EQ(read_with_libquicktime(one).frames, 24);
        std::string one_bytes = read_bytes(one), many_bytes = read_bytes(many);
        // At least 100 bytes for each of the 24 frames, 2400 in all: two movies that were equal
        // because both were nearly empty would not pass.
        EXPECT_GT(one_bytes.size(), 24u * 100);
        EXPECT_TRUE(one_bytes == many_bytes) << one_bytes.size() << " and " << many_bytes.size() << " bytes";
    }
}

TEST(capture_command, runs_with_the_threads_a_process_limit_allows_and_makes_the_same_movie) {
    // When the test runs as root, the limited capture runs as another user, who has to be able to
    // reach the program through each folder above it. Otherwise the failure would be about access
    // and not about threads.
    if (geteuid() == 0 && !quicktime_testing::open_to_others(GYROLUME_EXECUTABLE))
        GTEST_SKIP() << "a user of the test's own cannot reach " << GYROLUME_EXECUTABLE << ": check out where others may enter";
    scratch_folder folder;
    chmod(folder.path().c_str(), 0777);  // for the limited user
    const std::vector<std::string> grid = {"--columns", "6", "--rows", "4", "--size", "64x48", "--verbose"};
    const std::string free = folder.file("free.mov");
    process_result unlimited = run_gyrolume(capture_args(free, grid));
    ASSERT_EQ(unlimited.exit_code, 0) << unlimited.err;
    // --verbose is given so that trouble with threads would be reported; without a limit there
    // must be none.
    EXPECT_EQ(unlimited.err.find("worker threads"), std::string::npos) << unlimited.err;
    // The process alone, and the process with one worker (all it asks for on two processors).
    for (int tasks : {1, 2}) {
        SCOPED_TRACE(tasks);
        const std::string movie = folder.file("limited" + std::to_string(tasks) + ".mov");
        // The limit counts processes and threads together: 1 leaves no room beside the process
        // itself, and 2 leaves room for one worker.
        process_result limited = run_gyrolume_with_task_limit(capture_args(movie, grid), tasks);
        ASSERT_EQ(limited.exit_code, 0) << limited.err;
        // The message is checked for a limit of 1 alone. With 2 it depends on how many workers
        // gyrolume asks for, and so on the machine's processors.
        if (tasks == 1) {
            EXPECT_NE(limited.err.find(" worker threads could not be started (Resource temporarily unavailable); "
                                       "working on this thread alone\n"),
                      std::string::npos)
                << limited.err;
        }
        // Fewer threads may make the capture slower but must not change a byte of the movie.
        EXPECT_TRUE(read_bytes(movie) == read_bytes(free));
    }
}

TEST(capture_command, a_full_disk_ends_the_capture_with_the_same_message_whatever_the_encoders) {
    std::vector<std::string> messages;
    for (const char* encoders : {"1", "8"}) {
        SCOPED_TRACE(std::string(encoders) + " encoders");
        scratch_folder folder;
        std::string temporary = folder.file("tmp");
        mkdir(temporary.c_str(), 0700);
        // Room for a few of the 24 frames of the temporary movie.
        process_result run = run_gyrolume_with_file_limit(
            capture_args(folder.file("full.mov"),
                         {"--columns", "6", "--rows", "4", "--size", "96x72", "--codec", "png", "--encoders", encoders}),
            20000, {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_FALSE(file_exists(folder.file("full.mov")));
        EXPECT_EQ(rmdir(temporary.c_str()), 0) << "left behind in " << temporary;
        // The claim is gone too, and with it the part of the temporary movie that did fit.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << run.err;
        // The temporary movie is in the run's claim, a folder of a name of its own each run.
        const std::string start = "gyrolume capture: " + folder.path() + "/.g";
        std::size_t at = run.err.find(start);
        ASSERT_NE(at, std::string::npos) << run.err;
        // start ends in ".g"; the 6 skipped characters are the rest of the claim's name, which
        // differs from run to run. What remains, from "/views/" on, can be compared between the
        // runs.
        std::string message = run.err.substr(at + start.size() + 6);
        EXPECT_EQ(message, "/views/full.mov: cannot write: " + std::string(std::strerror(EFBIG)) + "\n");
        messages.push_back(message);
    }
    // With eight encoders several frames are in work when the write fails. The user still has to
    // see the one message that a single encoder gives.
    EXPECT_EQ(messages.front(), messages.back());
}

// One refused command. The exit code is 2 when the arguments themselves are wrong, such as a size
// of 0x10 or two options that name one file, and 1 when the trouble lies in what they lead to: a
// file, a folder, the module or the scene.
struct bad_input {
    const char* what;
    std::vector<std::string> args;  // a model, then options that replace the defaults; FOLDER is the test's folder
    std::string message;            // with the same stand-ins
    int exit_code;
};

TEST(capture_command, bad_input_gives_a_clear_message_and_writes_nothing) {
    const std::vector<bad_input> cases = {
        {"missing model", {"FOLDER/none.obj"}, "FOLDER/none.obj: No such file or directory", 1},
        {"unreadable model", {"FOLDER/garbage.stl"}, "FOLDER/garbage.stl: cannot read the model: ", 1},
        {"no triangles", {"FOLDER/lines.obj"}, "FOLDER/lines.obj: the model has no triangles", 1},
        {"output folder missing", {"-o", "FOLDER/missing/out.mov"}, "FOLDER/missing/out.mov: the folder FOLDER/missing does not exist", 1},
        {"sheet folder missing", {"--sheet", "FOLDER/missing/sheet.png"}, "the folder FOLDER/missing does not exist", 1},
        {"zero size", {"--size", "0x10"}, "--size 0x10: width and height must be at least 1", 2},
        {"absurd size", {"--size", "9000x10"}, "--size 9000x10: a frame may be at most 8192 pixels a side", 2},
        {"absurd stereo size", {"--size", "5000x10", "--stereo", "cross"}, "(both eyes side by side) may be at most", 2},
        {"size not a size", {"--size", "big"}, "--size big: expected WIDTHxHEIGHT", 2},
        {"zero columns", {"--columns", "0"}, "--columns and --rows must be 1 to 1000", 2},
        {"absurd rows", {"--rows", "100000"}, "--columns and --rows must be 1 to 1000", 2},
        {"bad eye", {"--eye", "1,2"}, "--eye 1,2: expected three numbers X,Y,Z", 2},
        {"negative encoders", {"--encoders", "-1"}, "--encoders must be 0 to 256", 2},
        {"existing output", {"-o", "FOLDER/existing.mov"}, "FOLDER/existing.mov: exists; give --force to replace it", 1},
        {"module missing", {"--module", "FOLDER/none.so"}, "FOLDER/none.so: cannot load the module: ", 1},
        {"buffer outside the model's folder", {"FOLDER/model/tri.gltf"},
         "gyrolume capture: warning: FOLDER/model/tri.gltf: not read: FOLDER/model/../secret.bin (FOLDER/secret.bin): "
         "outside the model's folder FOLDER/model\n", 1},
        {"fifo as the module", {"--module", "FOLDER/pipe.obj"},
         "FOLDER/pipe.obj: cannot load the module: is a FIFO (named pipe), not a regular file", 1},
        {"fifo as the model", {"FOLDER/pipe.obj"}, "FOLDER/pipe.obj: is a FIFO (named pipe), not a model file", 1},
        {"device as the output", {"-o", "FOLDER/null.mov"},
         "FOLDER/null.mov: is a character device; an output must be a regular file, written anew and renamed into place", 1},
        {"fifo as the output", {"-o", "FOLDER/pipe.mov"}, "FOLDER/pipe.mov: is a FIFO (named pipe); an output must be", 1},
        {"sheet is the movie", {"--sheet", "FOLDER/out.mov"}, "--sheet FOLDER/out.mov is the same file as -o FOLDER/out.mov", 2},
        {"output is the model", {"FOLDER/lines.obj", "-o", "FOLDER/lines.obj"},
         "-o FOLDER/lines.obj is the same file as the input FOLDER/lines.obj", 2},
        {"eye at the target", {"--eye", "1,1,1", "--target", "1,1,1"},
         "every view would be empty: the camera's eye is at its target (1, 1, 1): it looks nowhere", 1},
        {"eye far away", {"--eye", "0,0,1e30"}, "every view would be empty: the camera's eye (0, 0, 1e+30) or target", 1},
        {"tiny zoom", {"--zoom", "1e-30"},
         "every view would be empty: the model has a radius of 3.00827 about (0, 0.0834057, 0), and the camera orbits "
         "3.24893 from its target (0, 0.0834057, 0) with a zoom of 1e-30 mm: the model would be less than a pixel "
         "across in every view", 1},
        // A triangle in the plane of the orbit's top and bottom views, and of its two columns:
        // seen edge on from each.
        {"every view empty", {"FOLDER/flat.obj"},
         "every view was empty, so no object movie was kept: the model has a radius of 0.707107 about (0.5, 0.5, 0), "
         "and the camera orbits ", 1},
        {"huge coordinate", {"FOLDER/far.obj"},
         "every view would be empty: the model's coordinates are beyond what the renderer computes with", 1},
    };
    // Each case gets a folder of its own with every file any case needs, so no case depends on
    // what another one left.
    for (const bad_input& c : cases) {
        scratch_folder folder;
        // The length of 18 takes in the literal's closing NUL after its 17 characters.
        write_text(folder.file("garbage.stl"), std::string("\x01\x02\x03 no model here", 18));
        // Has vertices and a line element but no face, so it can be read and yet gives nothing to
        // render.
        write_text(folder.file("lines.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n");
        write_text(folder.file("existing.mov"), "old");
        // 1e30 fits in a float, whose largest value is about 3.4e38, but its square of 1e60 does
        // not.
        write_text(folder.file("far.obj"), "v 0 0 0\nv 1e30 0 0\nv 0 1 0\nf 1 2 3\n");
        write_text(folder.file("flat.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        mkdir(folder.file("model").c_str(), 0700);
        // Three vertices of three 4-byte floats are 36 bytes, just what the glTF below asks for.
        // The buffer would therefore fit if it were read, and the place it lies in is the one
        // reason to refuse it.
        write_text(folder.file("secret.bin"), std::string(36, '\0'));
        write_text(folder.file("model/tri.gltf"),
                   R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../secret.bin","byteLength":36}],)"
                   R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,)"
                   R"("count":3,"type":"VEC3","min":[0,0,0],"max":[0,0,0]}],"meshes":[{"primitives":[{"attributes":)"
                   R"({"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})");
        // Nobody writes to these pipes, and a plain open for reading would wait for a writer. A
        // capture that opened them before looking at their type would hang.
        mkfifo(folder.file("pipe.obj").c_str(), 0600);
        mkfifo(folder.file("pipe.mov").c_str(), 0600);
        // The output is a link with an ordinary name that leads to a device, so the check has to
        // look at the target and not at the link.
        ASSERT_EQ(symlink("/dev/null", folder.file("null.mov").c_str()), 0);
        std::string temporary = folder.file("tmp");
        mkdir(temporary.c_str(), 0700);
        // Defaults for a small capture that would succeed. A case replaces or adds just the
        // options it is about, so its message has a single cause. The sheet is asked for each
        // time, which lets the check below show that none was written.
        std::vector<std::pair<std::string, std::string>> options = {
            {"-o", folder.file("out.mov")}, {"--sheet", folder.file("sheet.png")}, {"--columns", "2"}, {"--rows", "2"},
            {"--size", "16x12"}};
        std::vector<std::string> args = {"capture"};
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            // A word without a leading dash is the model. A value such as the -1 of --encoders
            // does not get here, because it is taken together with its option below.
            if (c.args[i][0] != '-') {
                args.push_back(folder.place(c.args[i]));
                continue;
            }
            auto given = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == c.args[i]; });
            // --size is found among the defaults and gets a new value; --zoom is not, and is added
            // at the end. insert may move the whole vector, so its result replaces the old
            // iterator.
            if (given == options.end()) given = options.insert(options.end(), {c.args[i], ""});
            // The ++i takes the option's value out of the loop's way. Each option in the table
            // therefore needs a value after it: one without would make this read past the end of
            // the case's arguments.
            given->second = folder.place(c.args[++i]);
        }
        for (const auto& [name, value] : options) {
            args.push_back(name);
            args.push_back(value);
        }
        process_result run = run_gyrolume(args, {"TMPDIR=" + temporary});
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        // The expected text is searched for within stderr, because many cases give just the
        // telling part of a message. place puts the test's folder in for FOLDER, as it did in the
        // arguments.
        EXPECT_NE(run.err.find(folder.place(c.message)), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(file_exists(folder.file("out.mov"))) << c.what;
        EXPECT_FALSE(file_exists(folder.file("sheet.png"))) << c.what;
        EXPECT_EQ(rmdir(temporary.c_str()), 0) << c.what << ": something left in the temporary folder";
    }
}

TEST(capture_command, a_missing_texture_warns_once_and_the_movie_is_still_written) {
    scratch_folder folder;
    // Two materials share the texture that is not there.
    write_text(folder.file("two.mtl"), "newmtl left\nKd 0 1 0\nmap_Kd gone.png\nnewmtl right\nKd 0 0 1\nmap_Kd gone.png\n");
    // Both triangles name texture coordinates and a material with the missing texture, so both
    // have cause to ask for the file.
    write_text(folder.file("two.obj"), "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 2 0 0\nv 2 1 0\nvt 0 0\n"
                                       "usemtl left\nf 1/1 2/1 3/1\nusemtl right\nf 2/1 4/1 5/1\n");
    std::string movie = folder.file("two.mov");
    process_result run = run_gyrolume({"capture", folder.file("two.obj"), "-o", movie, "--columns", "2", "--rows", "3",
                                       "--size", "16x12"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string warning = "gyrolume capture: warning: texture \"gone.png\" of material \"left\": ";
    // The warning names the first of the two materials, left.
    std::size_t first = run.err.find(warning);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No such file or directory; the material's colour is used instead", first), std::string::npos)
        << run.err;
    // Searches on from behind the first mention, so a second warning, for the material right or
    // for another view, would be found.
    EXPECT_EQ(run.err.find("gone.png", first + warning.size()), std::string::npos) << "warned twice: " << run.err;
    EXPECT_TRUE(file_exists(movie));
    // 2 columns x 3 rows give 6 frames: the missing texture costs no view.
    EXPECT_EQ(decode_with_ffmpeg(movie, 16, 12).frames.size(), 6u);
}

// Names from the file go to the terminal as text: a hostile model cannot retitle or clear it.
TEST(capture_command, shows_escapes_from_the_model_as_text) {
    scratch_folder folder;
    // The material's name is the sequence that sets a terminal's title, and the texture's name
    // holds the one that clears the screen. The texture does not exist, so the warning has to
    // print both names.
    write_text(folder.file("esc.mtl"), "newmtl \x1b]0;owned\x07\nKd 0 1 0\nmap_Kd t\x1b[2J.png\n");
    write_text(folder.file("esc.obj"), "mtllib esc.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nusemtl \x1b]0;owned\x07\n"
                                       "f 1/1 2/1 3/1\n");
    process_result run = run_gyrolume({"capture", folder.file("esc.obj"), "-o", folder.file("esc.mov"), "--columns",
                                       "2", "--rows", "3", "--size", "16x12"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // ESC begins either sequence and BEL ends the title, so neither byte may reach stderr,
    // whatever the message around it.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
    // The doubled backslashes stand for one in the output: each control byte is shown as the four
    // characters \x1b or \x07, so the name can still be recognised.
    EXPECT_NE(run.err.find("warning: texture \"t\\x1b[2J.png\" of material \"\\x1b]0;owned\\x07\": "), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace capture_test
