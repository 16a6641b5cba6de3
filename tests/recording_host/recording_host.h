#pragma once
// A host for tests of the capture command: every host interface, each call recorded with its
// arguments in order, over a small model of a scene that gives the calls their meaning:
// camera objects with eye and target inside parts, transforms that move a part's contents,
// camera indexes (presets first, then objects by creation), selection, image size, a
// renderer whose images tell which camera made them, a movie output that keeps its frames,
// a progress dialog whose window the Windows stand-in knows, chosen calls that throw, and a
// reference count on every counted interface.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "boundary/host_services.h"
#include "win32/windows_api.h"

namespace recording {

// The base of every interface object the model makes, so that it can own them all.
struct tracked {
    virtual ~tracked() = default;
};

// One host call: "interface.operation" and its arguments as text, reserved zeros included.
struct host_call {
    std::string name;
    std::vector<std::string> arguments;
};

// What a failing host call throws.
struct host_failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// What the progress step throws when the user cancels.
struct user_cancel : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A rendered image: each pixel is {camera index, x, y} after a render, {-1, x, y} after a
// strip render, so a composed frame shows where each of its pixels came from.
struct image_record {
    std::int32_t width = 0, height = 0;
    std::vector<host_pixel> pixels;
    host_pixel at(std::int32_t x, std::int32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// One frame of the movie output, with the scene as it was rendered.
struct frame_record {
    image_record image;
    std::int32_t camera_index = -1;  // of the last full render
    vec3 eye{}, target{};            // of that camera
    vec3 light_direction{};
};

struct camera_record {
    std::string name;
    vec3 eye{}, target{};
    float zoom = 1;
    std::int32_t mode = 0;
};

struct shape_record {
    std::string name;
    bool is_part = false;
    camera_record camera;  // for a camera object
    shape_record* parent = nullptr;
    bool removed = false;
    host_shape* interface = nullptr;
};

struct dialog_item_record {
    std::int32_t kind = 0, id = 0;
    std::string title;
    bool has_unit = false;
    std::string unit;
    std::int32_t int_value = 0;
    bool bool_value = false;
    float float_value = 0;
};

// The user's answers to the parameter dialog, by item id; items not named keep their values.
struct dialog_answers {
    bool confirm = true;
    std::map<std::int32_t, std::int32_t> ints;  // whole numbers and choice selections
    std::map<std::int32_t, bool> bools;
    std::map<std::int32_t, float> floats;
};

struct reference_record {
    std::string kind;
    int count = 1;
    int over_releases = 0;
};

class scene_model {
public:
    scene_model();
    ~scene_model();
    scene_model(const scene_model&) = delete;
    scene_model& operator=(const scene_model&) = delete;

    // The interface handed to run; borrowed.
    host_scene* scene() const { return scene_; }

    // The scene as the user left it: three preset cameras, the second one current.
    std::vector<camera_record> presets;
    std::int32_t current_camera = 1;
    vec3 light_direction{0, -1, 0};
    host_image_size image_size{4, 3};
    dialog_answers answers;
    // The step (counted from 1) at which the progress dialog reports a cancel; 0 for none.
    int cancel_at_step = 0;
    // The progress window appears only at this step (counted from 1); 0 for at creation.
    int progress_window_at_step = 0;
    // Makes the nth call (counted from 1) of the named operation throw host_failure.
    void throw_at(const std::string& name, int occurrence) { throw_at_[name] = occurrence; }

    // What happened, in order.
    std::vector<host_call> calls;
    std::vector<host_call> calls_named(const std::string& name) const;
    std::vector<dialog_item_record> items;
    std::vector<std::string> movie_paths;  // every open_movie_output
    std::vector<frame_record> frames;      // of the movie output
    bool movie_open = false;
    int steps = 0;
    std::vector<HWND> progress_windows;  // made by create_progress, in order

    // Every counted reference handed out, in order, and what became of it.
    std::vector<reference_record> references() const;
    // Each reference not given back, or given back too often; empty when all is well.
    std::vector<std::string> reference_faults() const;
    int borrowed_count_changes = 0;  // AddRef or Release on scene, shape or distant light
    int pixel_faults = 0;            // pixels read or written outside their image
    int camera_faults = 0;           // a camera index that names no camera
    int scene_change_depth = 0;      // open begin_scene_change brackets

    // The scene now.
    const shape_record* find(const std::string& name) const;
    const shape_record* parent_of(const std::string& name) const;
    bool exists(const std::string& name) const { return find(name) != nullptr; }
    // Camera objects present, in order of creation: the indexes after the presets.
    std::vector<const shape_record*> camera_objects() const;
    const camera_record& camera_at(std::int32_t index) const;
    std::int32_t camera_count() const;
    const std::shared_ptr<image_record>& current_image() const { return current_image_; }

    // Serving the interfaces.
    void record(const std::string& name, std::vector<std::string> arguments, bool may_throw = true);
    reference_record& track(const std::string& kind, std::unique_ptr<tracked> object);
    void own(std::unique_ptr<tracked> object);
    shape_record* add_shape(const std::string& name, bool is_part);
    shape_record* find_shape(const std::string& name) const;
    void transform_contents(shape_record* shape, const mat4& m);
    void remove_shape(shape_record* shape);
    camera_record& camera_at_mutable(std::int32_t index);
    void render(std::int32_t camera_index, host_image_size size, bool strip);
    void progress_step();
    void add_movie_frame();

    shape_record* part_under_construction = nullptr;
    shape_record* active = nullptr;
    std::string movie_path;
    host_distant_light* distant_light = nullptr;

private:
    std::map<std::string, int> occurrences_;
    std::map<std::string, int> throw_at_;
    std::vector<std::unique_ptr<shape_record>> shapes_;
    std::vector<std::unique_ptr<tracked>> objects_;
    std::deque<reference_record> references_;
    std::shared_ptr<image_record> current_image_;
    std::int32_t last_render_camera_ = -1;
    host_scene* scene_ = nullptr;
};


// Text forms used in the call records.
std::string text(std::int32_t value);
std::string text(float value);
std::string text(const char* value);
std::string text(vec3 v);
std::string text(const mat4& m);

}  // namespace recording
