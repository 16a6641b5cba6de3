// The real module run in this process by the stand-in host: what each host operation has to
// mean for the capture to come out right, shown through the calls the module itself makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "boundary/counted_ref.h"
#include "host/render/ambient_occlusion.h"
#include "host/default_scene.h"
#include "host/dialog_answers.h"
#include "host/movie_output/movie_file_output.h"
#include "host/plugin_module.h"
#include "host/stand_in_host.h"
#include "host/render/vector_math.h"
#include "tests/capture_end_to_end/capture_run.h"
#include "tests/capture_end_to_end/expected_views.h"
#include "win32/stand_in_control.h"

namespace capture_test {
namespace {

// The dialog's items by their Shift-JIS titles.
const std::string columns_item = "\x89\xa1\x95\xaa\x8a\x84", rows_item = "\x8f\x63\x95\xaa\x8a\x84",
                  light_item = "\x8c\xf5\x8c\xb9\x88\xda\x93\xae", stereo_item = "\x97\xa7\x91\xcc\x8e\x8b",
                  parallax_item = "\x8e\x8b\x8d\xb7";

// Keeps an RGB copy of each frame on its way into the real movie output, so that a test can
// compare pictures as well as read the finished file. It holds frames_ by reference, so the vector
// must outlive the sink; here it belongs to the capture_in_process whose run opens the movie.
struct recorded_frames : host::movie_sink {
    recorded_frames(std::unique_ptr<host::movie_sink> file, std::vector<std::vector<std::uint8_t>>& frames)
        : file_(std::move(file)), frames_(frames) {}
    void add_frame(std::shared_ptr<const host::image_buffer> frame) override {
        // The copy comes first: the next line moves the frame away, and the pointer is empty after
        // that.
        frames_.push_back(host::to_rgb8(*frame));
        file_->add_frame(std::move(frame));
    }
    void finish() override { file_->finish(); }
    std::unique_ptr<host::movie_sink> file_;
    std::vector<std::vector<std::uint8_t>>& frames_;
};

// Writes the host's progress calls down as text, in order: "range 0 6", then the position and
// title of each show, then "finish". Plain set_position calls are left out, so the entry just
// before "finish" is the last titled step.
class progress_log : public host::progress_display {
public:
    explicit progress_log(std::vector<std::string>& log) : log_(log) {}
    void set_range(std::int32_t minimum, std::int32_t maximum) override {
        log_.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void set_position(std::int32_t) override {}
    void show(std::int32_t position, const std::string& title) override {
        log_.push_back(std::to_string(position) + " " + title);
    }
    void finish() override { log_.push_back("finish"); }
    std::vector<std::string>& log_;
};

// One capture of the default scene by the module, with the host set up as a test needs.
struct capture_in_process {
    // Declared before movie, whose initial value is a path inside this folder.
    scratch_folder folder;
    std::string movie = folder.file("view.mov");
    // The path the module asked the host to write to, noted when the movie is opened. It stays
    // empty if the run never got that far.
    std::string temporary_movie;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::string> progress;
    host::host_setup setup;
    std::vector<host::dialog_answer> answers;
    bool choose_file = true;

    // The callbacks stored in setup hold this object's address, so it must not be copied or moved
    // once built. A test may change setup, answers and choose_file up to the call of run.
    explicit capture_in_process(int rows, int columns) {
        host::movie_output_settings settings;
        settings.encoding.codec = host::frame_codec::png;
        auto file_output = host::movie_file_output(settings);
        // file_output is captured by value because it is local to the constructor, while the
        // callback is called later, from run.
        setup.open_movie = [this, file_output](const std::string& path, std::int32_t w, std::int32_t h) {
            temporary_movie = path;
            return std::make_unique<recorded_frames>(file_output(path, w, h), frames);
        };
        setup.image_size = {32, 24};
        setup.preset_cameras = {{{0, 0, 8}, {0, -0.2f, 0}, {0, 1, 0}, 35, host::perspective_mode}};
        setup.towards_light = {0.3f, 1.0f, 0.6f};
        setup.make_progress_display = [this] { return std::make_unique<progress_log>(progress); };
        setup.windows.create = [](const std::string& title) -> void* { return win32_stand_in::create_window(title.c_str()); };
        setup.windows.destroy = [](void* window) { win32_stand_in::destroy_window(static_cast<HWND>(window)); };
        setup.windows.text = [](void* window) { return win32_stand_in::window_text(static_cast<HWND>(window)); };
        answers = {{host_item_int, columns_item, std::to_string(columns)}, {host_item_int, rows_item, std::to_string(rows)}};
    }

    // Runs the module's command on a host made from setup; `before` and `after` see the host.
    void run(const std::function<void(host::stand_in_host&)>& before = nullptr,
             const std::function<void(host::stand_in_host&)>& after = nullptr) {
        // The answers are turned into a callback only now, so those a test added after
        // construction count too. A test that set its own answer_dialog keeps it, and answers is
        // then ignored.
        if (!setup.answer_dialog) setup.answer_dialog = host::answer_with(answers);
        win32_stand_in::set_save_dialog_handler([this](const win32_stand_in::save_dialog_request&) {
            win32_stand_in::save_dialog_answer answer;
            answer.result = choose_file ? win32_stand_in::save_dialog_answer::outcome::chosen
                                        : win32_stand_in::save_dialog_answer::outcome::cancelled;
            answer.path = movie;
            return answer;
        });
        win32_stand_in::set_beep_handler([](unsigned) {});
        // The module's temporary movie goes into this test's own folder, away from other tests'.
        mkdir(folder.file("tmp").c_str(), 0700);
        setenv("TMPDIR", folder.file("tmp").c_str(), 1);
        // Built before the host and so destroyed after it: the host and its scene are gone before
        // the module object is.
        host::plugin_module module(GYROLUME_MODULE);
        host::stand_in_host host(setup);
        auto scene = host::make_default_scene();
        host::add_ambient_occlusion(*scene);  // as the capture command does
        host.add_mesh("default scene", scene);
        // Called once the mesh is in the scene and before the command starts, so a test can choose
        // the camera the module will find.
        if (before) before(host);
        module.run_command(host.scene());
        // Called while the host still exists, since the scene, the counters and the current camera
        // can be inspected only then.
        if (after) after(host);
        // The handler holds this object's address and must not stay installed after the object is
        // gone.
        win32_stand_in::set_save_dialog_handler(nullptr);
    }
};

// Works out the expected orbit from the user's camera. Rows run from straight above to straight
// below with both ends included: 3 rows are 90 degrees apart, at 0, 90 and 180. Columns go round
// without repeating the first: 4 columns stand at 0, 90, 180 and 270. There must be at least 2
// rows, since the step divides by rows - 1.
orbit orbit_of(const host::camera_view& user, int rows, int columns) {
    return {user.target, host::length(host::operator-(user.eye, user.target)), 180.0 / (rows - 1), 360.0 / columns,
            user.zoom};
}

// What a run must leave behind, however it ended.
void expect_scene_restored(host::stand_in_host& host, int current_camera, host_image_size size, vec3 light) {
    EXPECT_EQ(host.tree().find("Container"), host::no_shape);
    EXPECT_EQ(host.tree().find("CameraL"), host::no_shape);
    EXPECT_EQ(host.tree().find("CameraR"), host::no_shape);
    EXPECT_TRUE(host.tree().camera_objects().empty());
    EXPECT_EQ(host.current_camera(), current_camera);
    EXPECT_EQ(host.image_size().width, size.width);
    EXPECT_EQ(host.image_size().height, size.height);
    // Compared exactly, with no tolerance: the light has to be the very value the user had, not
    // one turned back to nearly the same place.
    EXPECT_EQ(host.towards_light().x, light.x);
    EXPECT_EQ(host.towards_light().y, light.y);
    EXPECT_EQ(host.towards_light().z, light.z);
    EXPECT_EQ(host.tree().change_depth(), 0);
    EXPECT_FALSE(host.movie_open());
    // The two counts are needed together: a reference never given back shows in the first, one
    // given back too often in the second.
    EXPECT_EQ(host.statistics().live_references, 0);
    EXPECT_EQ(host.statistics().over_releases, 0);
}

TEST(module_in_host, the_rig_cameras_see_from_their_places_with_the_users_zoom_whichever_camera_is_the_users) {
    capture_in_process capture(3, 4);
    // The user's camera is the second of three presets, off to one side, zoomed in.
    host::camera_view user{{3, 2, 7}, {0.2f, -0.2f, 0}, {0, 1, 0}, 60, host::perspective_mode};
    capture.setup.preset_cameras = {{{0, 0, 9}, {0, 0, 0}, {0, 1, 0}, 35, host::perspective_mode}, user,
                                    {{9, 0, 0}, {0, 0, 0}, {0, 1, 0}, 20, host::perspective_mode}};
    // Cameras count from 0, so 1 is the second preset, and the same index is expected back
    // afterwards. The counted_ref is a temporary that ends with its statement, so the test's own
    // reference is not among the live ones checked at the end.
    capture.run([](host::stand_in_host& host) { counted_ref<host_camera>(host.scene()->get_camera(0))->select_camera(1, 0); },
                [&](host::stand_in_host& host) { expect_scene_restored(host, 1, {32, 24}, capture.setup.towards_light); });
    // An ASSERT, because the loops below index the frames and must not run on a shorter list.
    ASSERT_EQ(capture.frames.size(), 12u);
    // The user's target is the pivot and the distance to it the radius: the eye is (2.8, 2.2, 7)
    // from the target, so the rig stands about 7.85 away.
    orbit o = orbit_of(user, 3, 4);
    // Frames come row by row, so row 1, column 2 of this grid is frame 1 * 4 + 2 = 6. A mean
    // difference below 1.0 allows less than one level of 255 per byte.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(mean_difference(capture.frames[r * 4 + c],
                                      render_default_scene(rig_camera(o, r, c), capture.setup.towards_light, 32, 24)),
                      1.0)
                << r << "," << c;
    EXPECT_FALSE(file_exists(capture.temporary_movie));
    EXPECT_EQ(read_with_libquicktime(capture.movie).frames, 12);
}

TEST(module_in_host, the_light_that_follows_stands_to_each_view_as_it_stood_to_the_users_camera) {
    capture_in_process capture(3, 4);
    capture.answers.push_back({host_item_bool, light_item, "on"});
    const vec3 light{0.2f, 0.5f, 1.0f};  // from behind the user's shoulder, up and to the right
    capture.setup.towards_light = light;
    capture.run(nullptr, [&](host::stand_in_host& host) { expect_scene_restored(host, 0, {32, 24}, light); });
    ASSERT_EQ(capture.frames.size(), 12u);
    orbit o = orbit_of(capture.setup.preset_cameras[0], 3, 4);
    // The user looks from the front (+Z); the rig starts above (+Y) with the back at the top, a
    // quarter turn about X away, and every view turns the light on from there.
    vec3 start = rotate_x(light, -90);
    // Only the worst view is kept, because one view looks the same under either light: at row 1,
    // column 0 the 90 degree tilt cancels the starting quarter turn and the light is back where
    // the user had it.
    double fixed_light_worst = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Tilt first, then turn, in the order the cameras are placed. The starting light is
            // (0.2, 1.0, -0.5); swapping the two turns would send it elsewhere in most views.
            vec3 turned = rotate_y(rotate_x(start, r * o.row_step_deg), c * o.column_step_deg);
            const auto& frame = capture.frames[r * 4 + c];
            EXPECT_LT(mean_difference(frame, render_default_scene(rig_camera(o, r, c), turned, 32, 24)), 1.0)
                << r << "," << c;
            fixed_light_worst = std::max(fixed_light_worst,
                                         mean_difference(frame, render_default_scene(rig_camera(o, r, c), light, 32, 24)));
        }
    EXPECT_GT(fixed_light_worst, 3.0);  // a light left in place would look different
}

TEST(module_in_host, stereo_pairs_come_from_both_rig_cameras_and_the_scene_is_restored) {
    capture_in_process capture(2, 3);
    capture.answers.push_back({host_item_bool, stereo_item, "on"});
    // The parallax is the whole angle between the eyes, so the expected cameras below are offset
    // by +5 for the left and -5 for the right.
    capture.answers.push_back({host_item_float, parallax_item, "10"});  // each eye 5 degrees off
    capture.run(nullptr, [&](host::stand_in_host& host) { expect_scene_restored(host, 0, {32, 24}, capture.setup.towards_light); });
    ASSERT_EQ(capture.frames.size(), 6u);
    orbit o = orbit_of(capture.setup.preset_cameras[0], 2, 3);
    int views_that_differ = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto& frame = capture.frames[r * 3 + c];
            // Two pictures 32 wide side by side, 24 high, with 3 bytes a pixel: 4608 bytes.
            ASSERT_EQ(frame.size(), 64u * 24 * 3);
            auto left = render_default_scene(rig_camera(o, r, c, 5), capture.setup.towards_light, 32, 24);
            auto right = render_default_scene(rig_camera(o, r, c, -5), capture.setup.towards_light, 32, 24);
            double left_error = mean_difference(half_of(frame, 64, 24, 0), left);
            double right_error = mean_difference(half_of(frame, 64, 24, 1), right);
            EXPECT_LT(left_error, 1.0);
            EXPECT_LT(right_error, 1.0);
            // Where the eyes see differently, each half is far nearer its own eye's view.
            if (mean_difference(left, right) == 0) continue;
            // Views where both eyes see the same picture were skipped, because there an error
            // would have to be less than a third of itself. Counting the others keeps the test
            // from passing with nothing compared.
            ++views_that_differ;
            EXPECT_LT(3 * left_error, mean_difference(half_of(frame, 64, 24, 0), right));
            EXPECT_LT(3 * right_error, mean_difference(half_of(frame, 64, 24, 1), left));
        }
    EXPECT_GE(views_that_differ, 3);
}

TEST(module_in_host, a_cancel_after_some_views_gives_a_movie_of_those_views_with_the_whole_grid) {
    // Stops inside the first row, and then one view into the second, since 5 is a full row of 4
    // and one more.
    for (int k : {1, 5}) {
        capture_in_process capture(3, 4);
        int frames = 0;
        // The local counter goes up as the host reports each frame, so the cancel is seen at the
        // first poll after view k. Both callbacks refer to locals of this loop round and are used
        // only during run.
        capture.setup.cancel_requested = [&] { return frames >= k; };
        capture.setup.on_frame = [&](const host::image_buffer&) { ++frames; };
        capture.run(nullptr, [&](host::stand_in_host& host) { expect_scene_restored(host, 0, {32, 24}, capture.setup.towards_light); });
        EXPECT_EQ(capture.frames.size(), std::size_t(k));
        libquicktime_view lqt = read_with_libquicktime(capture.movie);
        EXPECT_EQ(lqt.frames, k);
        // The grid is still the one asked for, though k views cannot fill its 12 places.
        EXPECT_EQ(lqt.rows, 3);
        EXPECT_EQ(lqt.columns, 4);
        EXPECT_FALSE(file_exists(capture.temporary_movie));
    }
}

TEST(module_in_host, the_progress_dialog_counts_every_view_and_shows_the_modules_title) {
    capture_in_process capture(2, 3);
    capture.run();
    // Guards the size() - 2 below and leaves room for a range, a titled step and the finish.
    ASSERT_GE(capture.progress.size(), 3u);
    EXPECT_EQ(capture.progress.front(), "range 0 6");
    EXPECT_EQ(capture.progress.back(), "finish");
    const std::string& last = capture.progress[capture.progress.size() - 2];
    // rfind from position 0 tests for a prefix. The first 6 is the position and the rest the
    // title; with no view left the estimate is 0 however long the run took, so the text can be
    // fixed.
    EXPECT_EQ(last.rfind("6 progress  6/6 (remain 0 sec)", 0), 0u) << last;
}

TEST(module_in_host, declining_either_dialog_changes_nothing) {
    // The first round refuses the settings dialog; the second accepts it and cancels the save
    // dialog.
    for (bool decline_save : {false, true}) {
        capture_in_process capture(2, 2);
        if (!decline_save) capture.setup.answer_dialog = [](host::dialog_content&) { return false; };
        capture.choose_file = !decline_save;
        capture.run(nullptr, [&](host::stand_in_host& host) {
            expect_scene_restored(host, 0, {32, 24}, capture.setup.towards_light);
            EXPECT_EQ(host.statistics().renders, 0);
        });
        // Still empty, so the module never asked the host to open a movie, not even a temporary
        // one.
        EXPECT_TRUE(capture.temporary_movie.empty());
        EXPECT_FALSE(file_exists(capture.movie));
    }
}

}  // namespace
}  // namespace capture_test
