#pragma once
// The stand-in host: serves every host interface the module calls, over a scene tree, a set
// of cameras, one distant light, the software renderer, a movie output, dialogs and progress.
// What the host shows the user (dialog answers, progress display, windows, movie files) comes
// in through the hooks of host_setup, so tests and the command line decide each of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boundary/host_services.h"
#include "host/movie_output/movie_sink.h"
#include "host/render/image_buffer.h"
#include "host/render/rasterizer.h"
#include "host/render/studio_environment.h"
#include "host/scene_tree.h"
#include "host/host_error.h"

namespace host {

// Thrown by host_progress::step once the user has asked to cancel.
struct cancelled : host_error {
    cancelled() : host_error("cancelled by the user") {}
};

// Thrown by host_rendering::close_movie_output, once the movie is complete, when the run must
// stop without going on to anything else (the command's conversion included).
struct aborted : host_error {
    aborted() : host_error("aborted") {}
};

// One item of a host dialog as the module appended it; the values are the answers.
struct dialog_item {
    std::int32_t kind;
    std::string title;  // Shift-JIS, as the module gave it
    std::int32_t id;
    std::string unit;   // Shift-JIS; empty for none
    bool bool_value = false;
    std::int32_t int_value = 0;
    float float_value = 0;
    std::int32_t selection = 0;
};

struct dialog_content {
    std::string title;
    std::vector<dialog_item> items;
};
// Fills in the answers; true when the user confirms.
using dialog_responder = std::function<bool(dialog_content&)>;

// What the user sees of a progress dialog.
class progress_display {
public:
    virtual ~progress_display() = default;
    virtual void set_range(std::int32_t minimum, std::int32_t maximum) = 0;
    virtual void set_position(std::int32_t position) = 0;
    // window_title: the progress window's title as it stands now.
    virtual void show(std::int32_t position, const std::string& window_title) = 0;
    virtual void finish() = 0;
};

// The top-level windows of the system, by handle.
struct window_hooks {
    std::function<void*(const std::string& title)> create;
    std::function<void(void* window)> destroy;
    std::function<std::string(void* window)> text;
};

struct host_setup {
    std::vector<camera_view> preset_cameras;  // at least one; the first is current at start
    vec3 towards_light = default_key_light;
    host_image_size image_size{320, 240};
    render_settings rendering;
    dialog_responder answer_dialog;  // none: every dialog is declined
    movie_sink_factory open_movie;   // none: open_movie_output fails
    std::function<void(const image_buffer&)> on_frame;  // sees every frame added to a movie
    // Sees, with every frame added to a movie that one camera rendered whole (or would have, for
    // a kept frame), that camera and the scene as it stood; frames of several cameras (stereo
    // pairs) are not seen.
    std::function<void(const camera_view& camera, const std::vector<placed_mesh>& scene)> on_frame_camera;
    // Whether the movie's frame of this index (from 0) is kept from an earlier run of the same
    // capture, which the movie output writes as it was: its views are not rendered.
    std::function<bool(int frame)> frame_kept;
    std::function<std::unique_ptr<progress_display>()> make_progress_display;  // none: shows nothing
    std::function<bool()> cancel_requested;  // polled at every progress step
    // Polled at every progress step, which then cancels, and when the movie output closes,
    // which then throws aborted.
    std::function<bool()> abort_requested;
    window_hooks windows;  // none: the progress dialog has no window
};

// Where the time of a run went, and how the host's counted references stand.
struct host_statistics {
    double render_seconds = 0;
    double movie_seconds = 0;
    int renders = 0;
    int frames = 0;
    int live_references = 0;  // references handed out and not yet released
    int over_releases = 0;    // Release calls on an interface that held no reference
};

// Limits of the image size the host accepts.
constexpr std::int32_t max_image_side = 16384;

class stand_in_host {
public:
    explicit stand_in_host(host_setup setup);
    ~stand_in_host();
    stand_in_host(const stand_in_host&) = delete;
    stand_in_host& operator=(const stand_in_host&) = delete;

    // Borrowed by the module for one run.
    host_scene* scene();

    scene_tree& tree();
    shape_id add_mesh(const std::string& name, std::shared_ptr<const triangle_mesh> mesh);

    // The camera index space the module sees: presets, then camera objects by creation.
    int camera_count() const;
    int current_camera() const;
    camera_view camera(int index) const;
    vec3 towards_light() const;
    host_image_size image_size() const;
    const image_buffer& current_image() const;
    bool movie_open() const;

    // Renders the scene as it stands through any camera at any size, as the host's render does.
    image_buffer render_view(const camera_view& camera, host_image_size size) const;

    const host_statistics& statistics() const;

    struct state;

private:
    std::unique_ptr<state> state_;
};

}  // namespace host
