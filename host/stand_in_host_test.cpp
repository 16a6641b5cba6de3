/*
 * Drives the host through the interfaces that the module would call and checks reference counts,
 * camera numbering, shape lookup, images, movies, light, dialogs and progress. The recording sink
 * and display take the place of the real outputs and keep what they receive in objects owned by
 * the test. Those objects are declared before the host because its hooks refer to them until it is
 * destroyed. Most tests start from small_setup, whose 16x12 image and two preset cameras explain
 * the numbers they expect.
 */
#include "host/stand_in_host.h"

#include <gtest/gtest.h>

#include "boundary/counted_ref.h"
#include "host/host_error.h"

namespace host {
namespace {

// A 10 x 10 square in the plane z = 0 with its normals towards +Z, made of two triangles that run
// counter-clockwise when seen from there. Preset camera 0 looks straight at it, while camera 1
// lies in its plane and sees it edge-on.
std::shared_ptr<triangle_mesh> wall(vec3 colour) {
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->positions = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    mesh->normals.assign(4, {0, 0, 1});
    mesh->colours.assign(4, colour);
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

struct recorded_movie {
    std::string path;
    std::int32_t width = 0, height = 0;
    std::vector<image_buffer> frames;  // as they were handed over
    // Holding these keeps the buffers out of the host's pool, so comparing them with the copies in
    // frames shows whether anyone wrote into a frame after the hand-over.
    std::vector<std::shared_ptr<const image_buffer>> held;  // the frames themselves, kept as a sink may
    bool finished = false;
};

class recording_sink : public movie_sink {
public:
    explicit recording_sink(recorded_movie& movie) : movie_(movie) {}
    void add_frame(std::shared_ptr<const image_buffer> frame) override {
        // The copy has to come before the move, which leaves the parameter empty.
        movie_.frames.push_back(*frame);
        movie_.held.push_back(std::move(frame));
    }
    void finish() override { movie_.finished = true; }

private:
    recorded_movie& movie_;
};

// The two presets differ in eye and zoom, so that a test can tell which one answered. Without a
// recorded_movie there is no factory, and opening a movie output would throw.
host_setup small_setup(recorded_movie* movie = nullptr) {
    host_setup setup;
    setup.preset_cameras = {{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode},
                            {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, 50, perspective_mode}};
    setup.image_size = {16, 12};
    setup.rendering.supersampling = 1;
    setup.rendering.threads = 2;
    if (movie)
        setup.open_movie = [movie](const std::string& path, std::int32_t w, std::int32_t h) {
            movie->path = path;
            movie->width = w;
            movie->height = h;
            return std::make_unique<recording_sink>(*movie);
        };
    return setup;
}

TEST(stand_in_host, counts_every_reference_it_hands_out) {
    stand_in_host host(small_setup());
    host_scene* scene = host.scene();
    {
        counted_ref<host_rendering> rendering(scene->get_rendering(0));
        counted_ref<host_camera> camera(scene->get_camera(0));
        counted_ref<host_light> light(scene->get_light(0));
        counted_ref<host_dialog> dialog(scene->create_dialog(0, 0));
        counted_ref<host_progress> progress(scene->create_progress("progress", 0));
        rendering->render(0, 0);
        counted_ref<host_image> image(rendering->rendered_image(0));
        // Rendering, camera, light, dialog, progress and image make six. The scene is borrowed and
        // adds none.
        EXPECT_EQ(host.statistics().live_references, 6);
    }
    EXPECT_EQ(host.statistics().live_references, 0);
    EXPECT_EQ(host.statistics().over_releases, 0);
    // Borrowed interfaces hold no reference of the caller's to give back.
    scene->Release();
    EXPECT_EQ(host.statistics().over_releases, 1);
}

TEST(stand_in_host, numbers_preset_cameras_first_then_camera_objects_by_creation) {
    stand_in_host host(small_setup());
    host_scene* scene = host.scene();
    counted_ref<host_camera> camera(scene->get_camera(0));
    EXPECT_EQ(camera->preset_camera_count(0), 2);
    // With two presets, the objects take indices 2 and 3. Their different heights, 7 and 9, show
    // which one is read.
    scene->create_camera_object({0, 7, 0}, {0, 0, 0}, "First", 0);
    scene->create_camera_object({0, 9, 0}, {0, 0, 0}, "Second", 0);
    EXPECT_EQ(scene->camera_object_count(0, 0, 0), 2);
    vec3 eye;
    camera->select_camera(1, 0);
    EXPECT_EQ(camera->get_eye(&eye, 0, 0), &eye);
    EXPECT_EQ(eye.x, 10);
    EXPECT_EQ(camera->get_zoom(0, 0), 50);
    camera->select_camera(2, 0);
    EXPECT_EQ(camera->get_eye(&eye, 0, 0)->y, 7);
    camera->select_camera(3, 0);
    EXPECT_EQ(camera->get_eye(&eye, 0, 0)->y, 9);
    // Camera 3 is selected, so the zoom and the mode below go to the second object's node in the
    // tree. Camera 2 still has the mode that camera objects start with.
    camera->set_zoom(0, 80, 0);
    EXPECT_EQ(host.camera(3).zoom, 80);
    EXPECT_EQ(host.camera(2).mode, parallel_mode);
    camera->set_camera_mode(perspective_mode, 0);
    EXPECT_EQ(host.camera(3).mode, perspective_mode);
    EXPECT_EQ(camera->current_camera(0), 3);
    // Four cameras make 0 to 3 the valid indices, so these are the nearest bad values on either
    // side.
    EXPECT_THROW(camera->select_camera(4, 0), host_error);
    EXPECT_THROW(camera->select_camera(-1, 0), host_error);
}

TEST(stand_in_host, shapes_are_found_by_name_and_a_missing_one_fails_when_used) {
    stand_in_host host(small_setup());
    host_scene* scene = host.scene();
    host_shape* created = scene->create_camera_object({0, 7, 0}, {0, 0, 0}, "CameraL", 0);
    bool found = false;
    // The same pointer comes back because the host keeps one service for each shape.
    EXPECT_EQ(scene->find_shape("CameraL", &found), created);
    EXPECT_TRUE(found);
    host_shape* missing = scene->find_shape("Nothing", &found);
    EXPECT_FALSE(found);
    ASSERT_NE(missing, nullptr);
    EXPECT_THROW(missing->transform(mat4{}, 0), host_error);
    // The missing shape does have a handle, its own address, but it was never entered among the
    // known ones.
    EXPECT_THROW(scene->activate_shape(missing->shape_handle(0, 0)), host_error);
    EXPECT_THROW(scene->activate_shape(reinterpret_cast<host_shape_handle>(0x1234)), host_error);
}

TEST(stand_in_host, rendered_images_stay_themselves_and_the_current_one_is_what_the_movie_gets) {
    recorded_movie movie;
    stand_in_host host(small_setup(&movie));
    host.add_mesh("wall", wall({1, 0, 0}));
    host_scene* scene = host.scene();
    counted_ref<host_rendering> rendering(scene->get_rendering(0));
    const char* path = "/tmp/somewhere.mov";
    rendering->open_movie_output(&path, 0);
    EXPECT_EQ(movie.path, path);

    rendering->render(0, 0);
    counted_ref<host_image> first(rendering->rendered_image(0));
    host_pixel red;
    first->get_pixel(8, 6, &red, 0);
    // Pixel (8, 6) is at the middle of the 16x12 image, where camera 0 sees the wall.
    EXPECT_GT(red.r, 0.5f);

    // A strip at double width: the current image takes that size, but only one row is drawn.
    rendering->set_image_size({32, 12}, 0);
    rendering->render_region({0, 0, 32, 1}, 0, 0);
    EXPECT_EQ(host.current_image().width, 32);
    EXPECT_EQ(host.current_image().height, 12);
    counted_ref<host_image> pair(rendering->rendered_image(0));
    host_pixel drawn, undrawn;
    // Row 6 lies outside the one-row region, so it holds background rather than wall.
    pair->get_pixel(16, 6, &undrawn, 0);
    EXPECT_NE(undrawn.r, red.r);
    // x = 32 is the first column past the edge of the 32-wide image.
    EXPECT_THROW(pair->get_pixel(32, 0, &drawn, 0), host_error);

    // The first image kept its pixels; writes into the current one reach the movie.
    first->get_pixel(8, 6, &drawn, 0);
    EXPECT_EQ(drawn.r, red.r);
    EXPECT_THROW(rendering->add_movie_frame(0), host_error);  // the movie was opened at 16 x 12
    rendering->set_image_size({16, 12}, 0);
    rendering->render(0, 0);
    counted_ref<host_image> current(rendering->rendered_image(0));
    // Written before the hand-over, so it goes straight into the shared buffer and no copy is
    // made.
    current->set_pixel(3, 4, {0.25f, 0.5f, 0.75f}, 0);
    rendering->add_movie_frame(0);
    rendering->close_movie_output(0);
    ASSERT_EQ(movie.frames.size(), 1u);
    EXPECT_TRUE(movie.finished);
    EXPECT_EQ(movie.frames[0].at(3, 4).g, 0.5f);
    // Closing took the movie out of the state, so a second close finds none open.
    EXPECT_THROW(rendering->close_movie_output(0), host_error);
}

TEST(stand_in_host, a_frame_handed_to_the_movie_stays_as_it_was_while_the_host_renders_and_writes_on) {
    recorded_movie movie;
    stand_in_host host(small_setup(&movie));
    host.add_mesh("wall", wall({1, 0, 0}));
    counted_ref<host_rendering> rendering(host.scene()->get_rendering(0));
    counted_ref<host_camera> camera(host.scene()->get_camera(0));
    const char* path = "movie.mov";
    rendering->open_movie_output(&path, 0);
    rendering->render(0, 0);
    counted_ref<host_image> image(rendering->rendered_image(0));
    // From here on the buffer belongs to the movie, although image still refers to it.
    rendering->add_movie_frame(0);

    // A write after the hand-over reaches the current image and the next frame, not the first.
    image->set_pixel(2, 3, {0.0f, 0.0f, 1.0f}, 0);
    host_pixel written;
    image->get_pixel(2, 3, &written, 0);
    EXPECT_EQ(written.b, 1.0f);
    EXPECT_EQ(host.current_image().at(2, 3).b, 1.0f);
    // This hands over the copy that the write above made, so the first two frames are different
    // buffers.
    rendering->add_movie_frame(0);
    // Renders from elsewhere, in the sizes of a stereo capture, take other memory.
    camera->select_camera(1, 0);
    // Alternating 32x12 and 16x12 three times puts released buffers to use again; a frame taken
    // back too early would be overwritten here.
    for (int round = 0; round < 3; ++round) {
        rendering->set_image_size({32, 12}, 0);
        rendering->render_region({0, 0, 32, 1}, 0, 0);
        rendering->set_image_size({16, 12}, 0);
        rendering->render(0, 0);
    }
    rendering->add_movie_frame(0);
    rendering->close_movie_output(0);

    ASSERT_EQ(movie.held.size(), 3u);
    for (std::size_t k = 0; k < movie.held.size(); ++k) {
        EXPECT_EQ(movie.held[k]->pixels.size(), movie.frames[k].pixels.size());
        for (std::size_t i = 0; i < movie.frames[k].pixels.size(); ++i) {
            // held is the buffer the host shared and frames is the copy made at the hand-over;
            // they must agree pixel by pixel.
            const host_pixel &now = movie.held[k]->pixels[i], &then = movie.frames[k].pixels[i];
            ASSERT_TRUE(now.r == then.r && now.g == then.g && now.b == then.b) << "frame " << k << ", pixel " << i;
        }
    }
    // Only the second frame has the blue pixel: the first was handed over before the write, and
    // the third is a new render.
    EXPECT_NE(movie.frames[0].at(2, 3).b, 1.0f);
    EXPECT_EQ(movie.frames[1].at(2, 3).b, 1.0f);
    EXPECT_NE(movie.frames[2].at(8, 6).r, movie.frames[0].at(8, 6).r) << "the last frame is the other camera's view";
}

TEST(stand_in_host, refuses_image_sizes_of_zero_or_absurd_ones) {
    stand_in_host host(small_setup());
    counted_ref<host_rendering> rendering(host.scene()->get_rendering(0));
    // Zero, negative and over the limit of 16384; one bad side is enough for a refusal.
    for (host_image_size bad : {host_image_size{0, 10}, {10, 0}, {-1, 5}, {20000, 10}}) {
        EXPECT_THROW(rendering->set_image_size(bad, 0), host_error);
    }
    host_image_size size;
    // Still the 16 from the setup, since a refused size is not stored.
    EXPECT_EQ(rendering->get_image_size(&size, 0)->width, 16);
}

TEST(stand_in_host, the_distant_light_is_read_and_set_and_lights_the_render) {
    stand_in_host host(small_setup());
    host.add_mesh("wall", wall({1, 1, 1}));
    counted_ref<host_light> light(host.scene()->get_light(0));
    host_distant_light* distant = light->distant_light(0, 0);
    // The direction points towards the light, so +Z faces the wall's normals and -Z puts the light
    // behind it. Each render_view reads the direction afresh.
    distant->set_direction({0, 0, 1}, 0);
    vec3 direction;
    EXPECT_EQ(distant->get_direction(&direction, 0)->z, 1);
    float lit = host.render_view(host.camera(0), {16, 12}).at(8, 6).r;
    distant->set_direction({0, 0, -1}, 0);
    float unlit = host.render_view(host.camera(0), {16, 12}).at(8, 6).r;
    EXPECT_GT(lit, unlit + 0.5f);
}

TEST(stand_in_host, dialogs_are_answered_by_the_responder_and_check_item_kinds) {
    host_setup setup = small_setup();
    dialog_content seen;
    setup.answer_dialog = [&](dialog_content& content) {
        // Copied before the answers are written, so seen shows the 24 set by the caller while the
        // dialog afterwards returns the responder's 7.
        seen = content;
        content.items[0].int_value = 7;
        content.items[1].bool_value = true;
        content.items[2].selection = 1;
        return true;
    };
    stand_in_host host(std::move(setup));
    counted_ref<host_dialog> dialog(host.scene()->create_dialog(0, 0));
    dialog->set_title("Gyrolume", 0);
    host_dialog_item count = dialog->append_item(host_item_int, "count", 4, "unit");
    host_dialog_item flag = dialog->append_item(host_item_bool, "flag", 5, nullptr);
    host_dialog_item choice = dialog->append_item(host_item_choice, "how/a/b", 6, nullptr);
    dialog->set_int(count, 24, 0);
    ASSERT_TRUE(dialog->ask(0, 0));
    EXPECT_EQ(seen.title, "Gyrolume");
    EXPECT_EQ(seen.items[0].int_value, 24);
    EXPECT_EQ(seen.items[0].unit, "unit");
    EXPECT_EQ(seen.items[2].id, 6);
    std::int32_t value = 0;
    bool on = false;
    dialog->get_int(count, &value, 0);
    dialog->get_bool(flag, &on, 0);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(on);
    dialog->get_selection(choice, &value, 0);
    EXPECT_EQ(value, 1);
    // count was appended as an int item, so reading it as a bool is refused.
    EXPECT_THROW(dialog->get_bool(count, &on, 0), host_error);
    // Three items were appended, so the valid handles are 0 to 2.
    EXPECT_THROW(dialog->get_int(9, &value, 0), host_error);
}

// small_setup sets no answer_dialog, and ask then returns false without showing anything.
TEST(stand_in_host, a_dialog_without_a_responder_is_declined) {
    stand_in_host host(small_setup());
    counted_ref<host_dialog> dialog(host.scene()->create_dialog(0, 0));
    EXPECT_FALSE(dialog->ask(0, 0));
}

// Writes each call as one line into a log owned by the test, so that a single comparison checks
// the order of the calls as well as their values. The log has to outlive the display.
class recording_display : public progress_display {
public:
    explicit recording_display(std::vector<std::string>& log) : log_(log) {}
    void set_range(std::int32_t minimum, std::int32_t maximum) override {
        log_.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void set_position(std::int32_t position) override { log_.push_back("at " + std::to_string(position)); }
    void show(std::int32_t position, const std::string& title) override {
        log_.push_back("show " + std::to_string(position) + " " + title);
    }
    void finish() override { log_.push_back("finish"); }

private:
    std::vector<std::string>& log_;
};

TEST(stand_in_host, progress_shows_its_window_title_and_throws_once_cancelled) {
    recorded_movie movie;
    host_setup setup = small_setup(&movie);
    std::vector<std::string> log;
    std::string window_title;
    bool cancel = false;
    setup.make_progress_display = [&] { return std::make_unique<recording_display>(log); };
    setup.cancel_requested = [&] { return cancel; };
    setup.windows.create = [&](const std::string& title) {
        window_title = title;
        // The window handle is the address of the title string, so changing the string plays the
        // part of the module retitling its window.
        return static_cast<void*>(&window_title);
    };
    setup.windows.text = [&](void* window) { return *static_cast<std::string*>(window); };
    // Overwriting the title means that a title read after the window was destroyed would show up
    // in the log as "gone".
    setup.windows.destroy = [&](void* window) { static_cast<std::string*>(window)->assign("gone"); };
    stand_in_host host(std::move(setup));
    const char* path = "/tmp/unused.mov";
    // The temporary reference is released at the end of the statement; the movie stays open
    // because the host's state holds it.
    counted_ref<host_rendering>(host.scene()->get_rendering(0))->open_movie_output(&path, 0);
    {
        counted_ref<host_progress> progress(host.scene()->create_progress("progress", 0));
        EXPECT_EQ(window_title, "progress");
        progress->set_range(0, 3, 0);
        progress->set_position(0, 0);
        // Moves the position to 1 without logging anything; the line appears only with the next
        // frame.
        progress->step(1, 0);
        window_title = "progress  1/3 (remain 2 sec)";
        // The next frame shows the count with the title the module has just written.
        counted_ref<host_rendering> rendering(host.scene()->get_rendering(0));
        rendering->render(0, 0);
        rendering->add_movie_frame(0);
        cancel = true;
        // The refused step is not counted, which is why the last line shown below still says 1
        // although the title says 2/3.
        EXPECT_THROW(progress->step(1, 0), cancelled);
        window_title = "progress  2/3 (remain 1 sec)";
    }
    EXPECT_EQ(window_title, "gone");
    // The first show comes from add_movie_frame, the second from the release of the dialog,
    // followed by finish.
    EXPECT_EQ(log, (std::vector<std::string>{"range 0 3", "at 0", "show 1 progress  1/3 (remain 2 sec)",
                                             "show 1 progress  2/3 (remain 1 sec)", "finish"}));
}

// An abort cancels at the next step, completes the movie when the module closes it, and then
// stops the run there.
TEST(stand_in_host, an_abort_completes_the_movie_and_then_stops_the_run) {
    recorded_movie movie;
    host_setup setup = small_setup(&movie);
    bool abort = false;
    setup.abort_requested = [&] { return abort; };
    stand_in_host host(std::move(setup));
    const char* path = "/tmp/unused.mov";
    counted_ref<host_rendering> rendering(host.scene()->get_rendering(0));
    rendering->open_movie_output(&path, 0);
    counted_ref<host_progress> progress(host.scene()->create_progress("progress", 0));
    progress->step(1, 0);
    abort = true;
    // The step reports cancelled even for an abort; aborted is thrown only when the movie closes.
    EXPECT_THROW(progress->step(1, 0), cancelled);
    EXPECT_THROW(rendering->close_movie_output(0), aborted);
    EXPECT_TRUE(movie.finished);
    // The movie was taken out of the state before the exception left close_movie_output.
    EXPECT_FALSE(host.movie_open());
}

TEST(stand_in_host, rotation_between_answers_a_rotation_carrying_one_direction_onto_the_other) {
    stand_in_host host(small_setup());
    mat4 m{};
    // The two directions are at right angles, so this is a quarter turn about the X axis. Checking
    // where +Y goes as well tells a rotation from a mapping that only gets +Z right.
    host.scene()->rotation_between(&m, {0, 0, 1}, {0, 1, 0}, 0);
    // Row 2 is the image of +Z.
    EXPECT_NEAR(m.m[2][1], 1, 1e-6);
    EXPECT_NEAR(m.m[1][2], -1, 1e-6);  // and +Y goes to -Z, the up of a camera looking down
}

}  // namespace
}  // namespace host
