#pragma once
// The host's services as the module reaches them: every one is an IUnknown-counted interface
// whose operations take trailing reserved words that callers pass as 0. The module and every
// host (the stand-in host, the recording test host) compile against this one declaration.
//
// Ownership: an interface returned by a create_ or get_ operation, and every image from
// rendered_image, is a counted reference its holder gives back with Release. host_scene,
// host_shape and host_distant_light are borrowed and never released.
#include <cstdint>

#include "boundary/unknown.h"
#include "boundary/vector_types.h"

struct host_dialog;
struct host_progress;
struct host_rendering;
struct host_camera;
struct host_light;
struct host_distant_light;
struct host_shape;
struct host_image;

// Opaque value of one image pixel; only the host looks inside.
struct host_pixel {
    float r, g, b;
};
static_assert(sizeof(host_pixel) <= 12, "a host pixel is at most 12 bytes");

struct host_image_size {
    std::int32_t width, height;
};

// Origin and size of a region of the image.
struct host_rect {
    std::int32_t x, y, width, height;
};

// Handle of a dialog item, answered by append_item.
using host_dialog_item = std::int32_t;
// Handle of a shape for activate_shape, answered by host_shape::shape_handle.
using host_shape_handle = void*;

// Item kinds of host_dialog::append_item.
enum host_dialog_kind : std::int32_t {
    host_item_bool = 1,
    host_item_choice = 2,  // title is "label/choice 0/choice 1/..."
    host_item_int = 3,
    host_item_float = 4,
    host_item_group_begin = 9,
    host_item_group_end = 10,
};

struct host_scene : IUnknown {
    virtual host_dialog* create_dialog(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // The progress window is a top-level window titled exactly with title.
    virtual host_progress* create_progress(const char* title, std::int32_t reserved) = 0;
    virtual host_rendering* get_rendering(std::int32_t reserved) = 0;
    virtual host_camera* get_camera(std::int32_t reserved) = 0;
    virtual host_light* get_light(std::int32_t reserved) = 0;
    virtual void begin_scene_change(std::int32_t reserved) = 0;
    virtual void end_scene_change(std::int32_t reserved) = 0;
    // Ends any part under construction: new shapes go to the scene's top level.
    virtual void reset_active(std::int32_t reserved) = 0;
    virtual host_shape* create_camera_object(const vec3& eye, const vec3& target, const char* name,
                                             std::int32_t reserved) = 0;
    // Starts a new, empty part; it becomes the active shape.
    virtual void create_part(const char* name, std::int32_t reserved) = 0;
    // Borrowed; *found tells whether a shape of that name exists.
    virtual host_shape* find_shape(const char* name, bool* found) = 0;
    virtual void activate_shape(host_shape_handle handle) = 0;
    // Moves the activated shape into the part under construction.
    virtual void adopt_active(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // Completes the part under construction.
    virtual void finish_part(std::int32_t reserved) = 0;
    virtual std::int32_t camera_object_count(std::int32_t reserved1, std::int32_t reserved2,
                                             std::int32_t reserved3) = 0;
    // Fills *out with a rotation carrying direction from onto direction to.
    virtual void rotation_between(mat4* out, const vec3& from, const vec3& to, std::int32_t reserved) = 0;
};

struct host_shape : IUnknown {
    virtual host_shape_handle shape_handle(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // Applies m on top of the shape's placement, moving everything inside it.
    virtual void transform(const mat4& m, std::int32_t reserved) = 0;
    virtual void remove(std::int32_t reserved) = 0;
};

// Camera indexes: the preset cameras first, then the camera objects in order of creation.
struct host_camera : IUnknown {
    // Copies the current camera's eye into *out and answers the address of the point.
    virtual vec3* get_eye(vec3* out, std::int32_t reserved1, std::int32_t reserved2) = 0;
    virtual vec3* get_target(vec3* out, std::int32_t reserved1, std::int32_t reserved2) = 0;
    virtual float get_zoom(std::int32_t reserved1, std::int32_t reserved2) = 0;
    virtual void set_zoom(std::int32_t reserved1, float zoom, std::int32_t reserved2) = 0;
    virtual std::int32_t preset_camera_count(std::int32_t reserved) = 0;
    virtual std::int32_t current_camera(std::int32_t reserved) = 0;
    virtual void select_camera(std::int32_t index, std::int32_t reserved) = 0;
    virtual void set_camera_mode(std::int32_t mode, std::int32_t reserved) = 0;
};

struct host_light : IUnknown {
    // Borrowed from the light.
    virtual host_distant_light* distant_light(std::int32_t reserved1, std::int32_t reserved2) = 0;
};

struct host_distant_light : IUnknown {
    virtual vec3* get_direction(vec3* out, std::int32_t reserved) = 0;
    virtual void set_direction(const vec3& direction, std::int32_t reserved) = 0;
};

struct host_rendering : IUnknown {
    virtual host_image_size* get_image_size(host_image_size* out, std::int32_t reserved) = 0;
    virtual void set_image_size(const host_image_size& size, std::int32_t reserved) = 0;
    // Starts a movie file at *path; each add_movie_frame appends the current image.
    virtual void open_movie_output(const char* const* path, std::int32_t reserved) = 0;
    virtual void add_movie_frame(std::int32_t reserved) = 0;
    virtual void close_movie_output(std::int32_t reserved) = 0;
    // Renders the selected camera's view at the current image size.
    virtual void render(std::int32_t reserved1, std::int32_t reserved2) = 0;
    // Renders only the region; the current image takes the current image size.
    virtual void render_region(const host_rect& region, std::int32_t reserved1, std::int32_t reserved2) = 0;
    // The renderer's current image itself (counted): pixels written into it are what the
    // next add_movie_frame appends.
    virtual host_image* rendered_image(std::int32_t reserved) = 0;
};

struct host_image : IUnknown {
    virtual void get_pixel(std::int32_t x, std::int32_t y, host_pixel* out, std::int32_t reserved) = 0;
    virtual void set_pixel(std::int32_t x, std::int32_t y, const host_pixel& pixel, std::int32_t reserved) = 0;
};

struct host_progress : IUnknown {
    virtual void set_range(std::int32_t minimum, std::int32_t maximum, std::int32_t reserved) = 0;
    virtual void set_position(std::int32_t position, std::int32_t reserved) = 0;
    // Advances the bar; throws when the user has cancelled.
    virtual void step(std::int32_t count, std::int32_t reserved) = 0;
};

struct host_dialog : IUnknown {
    virtual void set_title(const char* title, std::int32_t reserved) = 0;
    virtual host_dialog_item append_item(std::int32_t kind, const char* title, std::int32_t id,
                                         const char* unit) = 0;
    virtual void set_int(host_dialog_item item, std::int32_t value, std::int32_t reserved) = 0;
    virtual void set_float(host_dialog_item item, float value, std::int32_t reserved) = 0;
    // True when the user confirmed the dialog.
    virtual bool ask(std::int32_t reserved1, std::int32_t reserved2) = 0;
    virtual void get_bool(host_dialog_item item, bool* out, std::int32_t reserved) = 0;
    virtual void get_int(host_dialog_item item, std::int32_t* out, std::int32_t reserved) = 0;
    virtual void get_float(host_dialog_item item, float* out, std::int32_t reserved) = 0;
    // Index of the chosen text, 0 for the first.
    virtual void get_selection(host_dialog_item item, std::int32_t* out, std::int32_t reserved) = 0;
};
