/*
 * Plays the host in memory: callers get interface objects whose methods record each call as text
 * and then read or change one shared scene_model, which tests set up beforehand and inspect
 * afterwards. Counted objects start with one reference that the caller must release, while
 * borrowed ones only tally attempts to count them. The model owns both kinds until it is
 * destroyed, so calls after the last release can still be noticed. Rendering paints the camera
 * index into the pixels, and a movie frame copies that image with the camera and light of the
 * moment. A test can have a chosen call fail, because recording comes before any effect.
 */
#include "tests/recording_host/recording_host.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "win32/stand_in_control.h"

namespace recording {

// The text overloads give recorded arguments one spelling, so tests can compare calls as strings.
std::string text(std::int32_t value) { return std::to_string(value); }
// Nine significant digits tell any two floats apart, so 0.1f is written 0.100000001.
std::string text(float value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.9g", value);
    return out;
}
// A null pointer becomes the word null, since building a string from it would be undefined.
std::string text(const char* value) { return value ? std::string(value) : std::string("null"); }
std::string text(vec3 v) { return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")"; }
// Sixteen numbers row by row, with spaces between them and the closing bracket in place of the
// last space.
std::string text(const mat4& m) {
    std::string out = "[";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out += text(m.m[r][c]) + (r == 3 && c == 3 ? "]" : " ");
    return out;
}

namespace {

// The host's own arithmetic, apart from the module's: p' = (p, 1) M for row vectors.
vec3 apply(const mat4& m, vec3 p) {
    // Sums in double and rounds once at the end. The translation is the fourth row because points
    // are row vectors; the fourth column is not used.
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = double(p.x) * m.m[0][c] + double(p.y) * m.m[1][c] + double(p.z) * m.m[2][c] + m.m[3][c];
    return {float(out[0]), float(out[1]), float(out[2])};
}

// The rotation carrying direction from onto direction to, for row vectors.
mat4 rotation_carrying(vec3 from, vec3 to) {
    // Writes the unit vector and returns true, or returns false and leaves out untouched. The
    // negated comparison also turns away a NaN length.
    auto unit = [](double x, double y, double z, double* out) {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (!(length > 0)) return false;
        out[0] = x / length, out[1] = y / length, out[2] = z / length;
        return true;
    };
    // Starts as the identity, which is the answer whenever there is nothing to rotate, and which
    // leaves the translation at zero.
    mat4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    double f[3], t[3];
    // A direction without length has no angle to another, so the result is the identity.
    if (!unit(from.x, from.y, from.z, f) || !unit(to.x, to.y, to.z, t)) return m;
    double k[3];
    // The cosine of the angle, as both vectors have length 1.
    double c = f[0] * t[0] + f[1] * t[1] + f[2] * t[2];
    double s;
    // The cross product gives the axis, and fails to normalise only when the directions lie on one
    // line. For X onto Y the axis is Z, with c = 0 and s = 1.
    if (unit(f[1] * t[2] - f[2] * t[1], f[2] * t[0] - f[0] * t[2], f[0] * t[1] - f[1] * t[0], k)) {
        // The sine is never negative, since the axis already carries the sense of the turn.
        // Rounding can push c * c just over 1, and fmax keeps the root real.
        s = std::sqrt(std::fmax(0.0, 1 - c * c));
    } else if (c > 0) {
        // Same direction already: no rotation.
        return m;
    } else {
        // Opposite directions: half a turn about an axis across them.
        // Across X unless the directions lie along X; then Z is across them.
        if (!unit(0, f[2], -f[1], k)) k[0] = 0, k[1] = 0, k[2] = 1;
        // Exact values for half a turn, in place of the rounded dot product.
        c = -1, s = 0;
    }
    // R = cI + s[k]x + (1 - c)kk^T for column vectors; row vectors take its transpose.
    const double R[3][3] = {
        {c + (1 - c) * k[0] * k[0], (1 - c) * k[0] * k[1] - s * k[2], (1 - c) * k[0] * k[2] + s * k[1]},
        {(1 - c) * k[1] * k[0] + s * k[2], c + (1 - c) * k[1] * k[1], (1 - c) * k[1] * k[2] - s * k[0]},
        {(1 - c) * k[2] * k[0] - s * k[1], (1 - c) * k[2] * k[1] + s * k[0], c + (1 - c) * k[2] * k[2]},
    };
    // The swapped indices are the transpose. For X onto Y, R[1][0] = 1 lands in m[0][1], so the
    // row vector (1, 0, 0) becomes (0, 1, 0).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = float(R[j][i]);
    return m;
}

// Base of the objects a caller must release. The count lives in the model's reference_record, and
// reaching zero does not delete the object, so a release too many is counted instead of touching
// freed memory.
template <class Interface>
struct counted_object : Interface, tracked {
    counted_object(scene_model& model, std::string kind) : model(model), kind(std::move(kind)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        // Reference calls are recorded but cannot be made to fail: they also run from destructors,
        // where a throw during unwinding would end the program.
        model.record(kind + ".AddRef", {}, false);
        return ++reference->count;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        model.record(kind + ".Release", {}, false);
        // The count stays at zero and the surplus is noted; reference_faults reports it.
        if (reference->count == 0) {
            ++reference->over_releases;
            return 0;
        }
        // Lets a derived object give up what it holds at the moment the last reference goes.
        if (--reference->count == 0) last_release();
        return reference->count;
    }
    virtual void last_release() {}

    scene_model& model;
    std::string kind;
    // Filled in by hand_out after construction, so a constructor must not call AddRef or Release.
    reference_record* reference = nullptr;
};

// Base of the objects handed out without a reference. Counting calls on them do nothing but raise
// borrowed_count_changes, so a test can see a caller that treats a borrowed pointer as its own.
template <class Interface>
struct borrowed_object : Interface, tracked {
    explicit borrowed_object(scene_model& model) : model(model) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++model.borrowed_count_changes, 1; }
    ULONG STDMETHODCALLTYPE Release() override { return ++model.borrowed_count_changes, 1; }
    scene_model& model;
};

// Makes a counted object, gives it to the model and returns a plain pointer carrying the caller's
// one reference. The pointer is taken before the move, which empties the unique_ptr.
template <class Object, class... Arguments>
Object* hand_out(scene_model& model, const std::string& kind, Arguments&&... arguments) {
    auto object = std::make_unique<Object>(model, kind, std::forward<Arguments>(arguments)...);
    Object* raw = object.get();
    raw->reference = &model.track(kind, std::move(object));
    return raw;
}

// The items and answers are kept in the model, so tests can still read them after the dialog is
// released.
struct dialog_object : counted_object<host_dialog> {
    using counted_object::counted_object;
    // Handle 101 is item 1. A handle below 100, such as an id passed by mistake, wraps to a huge
    // index and gives null like one past the end.
    dialog_item_record* item(host_dialog_item handle) {
        const std::size_t index = std::size_t(handle - first_item_handle);
        return index < model.items.size() ? &model.items[index] : nullptr;
    }
    void set_title(const char* title, std::int32_t r) override { model.record("dialog.set_title", {text(title), text(r)}); }
    host_dialog_item append_item(std::int32_t kind, const char* title, std::int32_t id, const char* unit) override {
        model.record("dialog.append_item", {text(kind), text(title), text(id), text(unit)});
        dialog_item_record record;
        record.kind = kind, record.id = id, record.title = text(title);
        // Keeps a missing unit apart from an empty one.
        record.has_unit = unit != nullptr, record.unit = unit ? unit : "";
        model.items.push_back(record);
        // Handles unlike the ids, so that a test sees which of the two the caller uses.
        return first_item_handle + host_dialog_item(model.items.size() - 1);
    }
    void set_int(host_dialog_item handle, std::int32_t value, std::int32_t r) override {
        model.record("dialog.set_int", {text(handle), text(value), text(r)});
        // An unknown handle is recorded but changes nothing.
        if (auto* i = item(handle)) i->int_value = value;
    }
    void set_float(host_dialog_item handle, float value, std::int32_t r) override {
        model.record("dialog.set_float", {text(handle), text(value), text(r)});
        if (auto* i = item(handle)) i->float_value = value;
    }
    bool ask(std::int32_t r1, std::int32_t r2) override {
        model.record("dialog.ask", {text(r1), text(r2)});
        // Stands for the user filling in the dialog. Answers are matched by id, not by handle; an
        // item without an answer keeps the value it was given, and an answer without an item is
        // ignored. The values are filled in even when the user does not confirm.
        for (dialog_item_record& i : model.items) {
            const dialog_answers& a = model.answers;
            if (a.ints.count(i.id)) i.int_value = a.ints.at(i.id);
            if (a.bools.count(i.id)) i.bool_value = a.bools.at(i.id);
            if (a.floats.count(i.id)) i.float_value = a.floats.at(i.id);
        }
        return model.answers.confirm;
    }
    void get_bool(host_dialog_item handle, bool* out, std::int32_t r) override {
        model.record("dialog.get_bool", {text(handle), text(r)});
        // With an unknown handle the caller's variable keeps its old value, here and in the other
        // getters.
        if (auto* i = item(handle)) *out = i->bool_value;
    }
    void get_int(host_dialog_item handle, std::int32_t* out, std::int32_t r) override {
        model.record("dialog.get_int", {text(handle), text(r)});
        if (auto* i = item(handle)) *out = i->int_value;
    }
    void get_float(host_dialog_item handle, float* out, std::int32_t r) override {
        model.record("dialog.get_float", {text(handle), text(r)});
        if (auto* i = item(handle)) *out = i->float_value;
    }
    void get_selection(host_dialog_item handle, std::int32_t* out, std::int32_t r) override {
        model.record("dialog.get_selection", {text(handle), text(r)});
        // A selection is held as an integer, so the test answers it through ints as well.
        if (auto* i = item(handle)) *out = i->int_value;
    }
    static constexpr host_dialog_item first_item_handle = 100;
};

struct progress_object : counted_object<host_progress> {
    progress_object(scene_model& model, std::string kind, std::string title)
        : counted_object(model, std::move(kind)), title(std::move(title)) {
        // Step 0 means that the window is there from the start; any other number leaves it to
        // step.
        if (model.progress_window_at_step == 0) open_window();
    }
    // The model's list keeps the handle even after the window is destroyed, so tests can look it
    // up later.
    void open_window() {
        window = win32_stand_in::create_window(title.c_str());
        model.progress_windows.push_back(window);
    }
    void set_range(std::int32_t minimum, std::int32_t maximum, std::int32_t r) override {
        model.record("progress.set_range", {text(minimum), text(maximum), text(r)});
    }
    void set_position(std::int32_t position, std::int32_t r) override {
        model.record("progress.set_position", {text(position), text(r)});
    }
    // Counts calls, whatever the count argument says, and across all progress objects of the
    // model. With both settings at 3, the third call opens the window and then throws.
    void step(std::int32_t count, std::int32_t r) override {
        model.record("progress.step", {text(count), text(r)});
        ++model.steps;
        if (!window && model.steps == model.progress_window_at_step) open_window();
        if (model.steps == model.cancel_at_step) throw user_cancel("cancelled");
    }
    // Clearing the handle makes a second call harmless, which happens whenever the destructor
    // follows a proper last release.
    void last_release() override {
        if (window) win32_stand_in::destroy_window(window);
        window = nullptr;
    }
    // Closes the window of an object that was never fully released.
    ~progress_object() override { last_release(); }
    std::string title;
    HWND window = nullptr;
};

struct image_object : counted_object<host_image> {
    image_object(scene_model& model, std::string kind, std::shared_ptr<image_record> image)
        : counted_object(model, std::move(kind)), image(std::move(image)) {}
    // Counts an access outside the image as a fault instead of performing it; get_pixel then
    // leaves the caller's pixel as it was.
    bool inside(std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < image->width && y < image->height) return true;
        ++model.pixel_faults;
        return false;
    }
    void get_pixel(std::int32_t x, std::int32_t y, host_pixel* out, std::int32_t r) override {
        model.record("image.get_pixel", {text(x), text(y), text(r)});
        if (inside(x, y)) *out = image->at(x, y);
    }
    void set_pixel(std::int32_t x, std::int32_t y, const host_pixel& pixel, std::int32_t r) override {
        model.record("image.set_pixel", {text(x), text(y), text(r)});
        // Rows follow each other from y = 0: in an image 4 wide, pixel (1, 2) is number 9.
        if (inside(x, y)) image->pixels[std::size_t(y) * image->width + x] = pixel;
    }
    // Shared ownership keeps the pixels valid after the model has moved on to a newer render.
    std::shared_ptr<image_record> image;
};

// Holds no state of its own, so several of these at once all see the same size, image and movie.
struct rendering_object : counted_object<host_rendering> {
    using counted_object::counted_object;
    host_image_size* get_image_size(host_image_size* out, std::int32_t r) override {
        model.record("rendering.get_image_size", {text(r)});
        *out = model.image_size;
        return out;
    }
    void set_image_size(const host_image_size& size, std::int32_t r) override {
        model.record("rendering.set_image_size", {text(size.width), text(size.height), text(r)});
        model.image_size = size;
    }
    void open_movie_output(const char* const* path, std::int32_t r) override {
        model.record("rendering.open_movie_output", {text(*path), text(r)});
        model.movie_path = *path;
        model.movie_paths.push_back(*path);
        model.movie_open = true;
        // Frames belong to the movie opened last, while movie_paths keeps the path of each one
        // opened.
        model.frames.clear();
        // Creates a real file, replacing an old one, so that later steps find something on disk.
        // Each frame adds a line to it.
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << "recording host movie\n";
    }
    void add_movie_frame(std::int32_t r) override {
        model.record("rendering.add_movie_frame", {text(r)});
        model.add_movie_frame();
    }
    void close_movie_output(std::int32_t r) override {
        model.record("rendering.close_movie_output", {text(r)});
        model.movie_open = false;
    }
    void render(std::int32_t r1, std::int32_t r2) override {
        model.record("rendering.render", {text(r1), text(r2)});
        // The camera is whichever is selected at the time of the call.
        model.render(model.current_camera, model.image_size, false);
    }
    void render_region(const host_rect& region, std::int32_t r1, std::int32_t r2) override {
        model.record("rendering.render_region",
                     {text(region.x), text(region.y), text(region.width), text(region.height), text(r1), text(r2)});
        // The region is only recorded. The image still has the full size, and the strip flag marks
        // its pixels.
        model.render(model.current_camera, model.image_size, true);
    }
    host_image* rendered_image(std::int32_t r) override {
        model.record("rendering.rendered_image", {text(r)});
        // Before the first render there is no image, and no reference is handed out.
        if (!model.current_image()) return nullptr;
        return hand_out<image_object>(model, "image", model.current_image());
    }
};

// Everything here acts on the camera selected at the time of the call, so a change of selection
// also redirects objects fetched earlier.
struct camera_object : counted_object<host_camera> {
    using counted_object::counted_object;
    camera_record& current() { return model.camera_at_mutable(model.current_camera); }
    vec3* get_eye(vec3* out, std::int32_t r1, std::int32_t r2) override {
        model.record("camera.get_eye", {text(r1), text(r2)});
        *out = current().eye;
        return out;
    }
    vec3* get_target(vec3* out, std::int32_t r1, std::int32_t r2) override {
        model.record("camera.get_target", {text(r1), text(r2)});
        *out = current().target;
        return out;
    }
    float get_zoom(std::int32_t r1, std::int32_t r2) override {
        model.record("camera.get_zoom", {text(r1), text(r2)});
        return current().zoom;
    }
    void set_zoom(std::int32_t r1, float zoom, std::int32_t r2) override {
        model.record("camera.set_zoom", {text(r1), text(zoom), text(r2)});
        current().zoom = zoom;
    }
    std::int32_t preset_camera_count(std::int32_t r) override {
        model.record("camera.preset_camera_count", {text(r)});
        // Presets only. Cameras made as shapes are numbered after them and counted by
        // camera_object_count.
        return std::int32_t(model.presets.size());
    }
    std::int32_t current_camera(std::int32_t r) override {
        model.record("camera.current_camera", {text(r)});
        return model.current_camera;
    }
    void select_camera(std::int32_t index, std::int32_t r) override {
        model.record("camera.select_camera", {text(index), text(r)});
        // Stored unchecked; an index that fits no camera counts as a fault when the camera is next
        // used.
        model.current_camera = index;
    }
    void set_camera_mode(std::int32_t mode, std::int32_t r) override {
        model.record("camera.set_camera_mode", {text(mode), text(r)});
        current().mode = mode;
    }
};

// Borrowed, and backed by the model's single light direction, which each movie frame copies.
struct distant_light_object : borrowed_object<host_distant_light> {
    using borrowed_object::borrowed_object;
    vec3* get_direction(vec3* out, std::int32_t r) override {
        model.record("distant_light.get_direction", {text(r)});
        *out = model.light_direction;
        return out;
    }
    void set_direction(const vec3& direction, std::int32_t r) override {
        model.record("distant_light.set_direction", {text(direction), text(r)});
        model.light_direction = direction;
    }
};

// The light itself must be released, but the distant light it returns must not.
struct light_object : counted_object<host_light> {
    using counted_object::counted_object;
    host_distant_light* distant_light(std::int32_t r1, std::int32_t r2) override {
        model.record("light.distant_light", {text(r1), text(r2)});
        return model.distant_light;
    }
};

struct shape_object : borrowed_object<host_shape> {
    shape_object(scene_model& model, shape_record* shape) : borrowed_object(model), shape(shape) {}
    host_shape_handle shape_handle(std::int32_t r1, std::int32_t r2) override {
        model.record("shape.shape_handle", {shape->name, text(r1), text(r2)});
        // The handle is the record's own address, which activate_shape casts back.
        return shape;
    }
    void transform(const mat4& m, std::int32_t r) override {
        model.record("shape.transform", {shape->name, text(m), text(r)});
        // On a part this moves the cameras inside it; on a camera, that camera alone.
        model.transform_contents(shape, m);
    }
    void remove(std::int32_t r) override {
        model.record("shape.remove", {shape->name, text(r)});
        model.remove_shape(shape);
    }
    shape_record* shape;
};

// The entry point for the caller. It is borrowed itself, while the dialog, progress, rendering,
// camera and light it returns are counted and need a release.
struct scene_object : borrowed_object<host_scene> {
    using borrowed_object::borrowed_object;
    host_dialog* create_dialog(std::int32_t r1, std::int32_t r2) override {
        model.record("scene.create_dialog", {text(r1), text(r2)});
        return hand_out<dialog_object>(model, "dialog");
    }
    host_progress* create_progress(const char* title, std::int32_t r) override {
        model.record("scene.create_progress", {text(title), text(r)});
        return hand_out<progress_object>(model, "progress", text(title));
    }
    host_rendering* get_rendering(std::int32_t r) override {
        model.record("scene.get_rendering", {text(r)});
        return hand_out<rendering_object>(model, "rendering");
    }
    host_camera* get_camera(std::int32_t r) override {
        model.record("scene.get_camera", {text(r)});
        return hand_out<camera_object>(model, "camera");
    }
    host_light* get_light(std::int32_t r) override {
        model.record("scene.get_light", {text(r)});
        return hand_out<light_object>(model, "light");
    }
    void begin_scene_change(std::int32_t r) override {
        model.record("scene.begin_scene_change", {text(r)});
        // Back at zero once each begin has had its end.
        ++model.scene_change_depth;
    }
    void end_scene_change(std::int32_t r) override {
        model.record("scene.end_scene_change", {text(r)});
        --model.scene_change_depth;
    }
    void reset_active(std::int32_t r) override {
        model.record("scene.reset_active", {text(r)});
        model.part_under_construction = nullptr;
        model.active = nullptr;
    }
    host_shape* create_camera_object(const vec3& eye, const vec3& target, const char* name, std::int32_t r) override {
        model.record("scene.create_camera_object", {text(eye), text(target), text(name), text(r)});
        shape_record* shape = model.add_shape(text(name), false);
        // Zoom 1 and mode 0 to begin with. The shape already belongs to the part under
        // construction, if there is one, because add_shape sets the parent.
        shape->camera = {text(name), eye, target, 1, 0};
        return shape->interface;
    }
    void create_part(const char* name, std::int32_t r) override {
        model.record("scene.create_part", {text(name), text(r)});
        // The new part is added before it becomes the one under construction, so its parent is the
        // part that was open until then, never itself.
        model.part_under_construction = model.add_shape(text(name), true);
    }
    host_shape* find_shape(const char* name, bool* found) override {
        // Records the value found holds on entry, before it is overwritten, so the caller has to
        // set it first.
        model.record("scene.find_shape", {text(name), *found ? "found=true" : "found=false"});
        shape_record* shape = model.find_shape(text(name));
        *found = shape != nullptr;
        return shape ? shape->interface : nullptr;
    }
    void activate_shape(host_shape_handle handle) override {
        shape_record* shape = static_cast<shape_record*>(handle);
        model.record("scene.activate_shape", {shape ? shape->name : "null"});
        model.active = shape;
    }
    void adopt_active(std::int32_t r1, std::int32_t r2) override {
        model.record("scene.adopt_active", {text(r1), text(r2)});
        shape_record* part = model.part_under_construction;
        // A part must not become its own parent, or the walk up the parents in inside would never
        // end.
        if (part && model.active && model.active != part) model.active->parent = part;
    }
    void finish_part(std::int32_t r) override {
        model.record("scene.finish_part", {text(r)});
        // Ends the adopting of new shapes but leaves the active shape as it is.
        model.part_under_construction = nullptr;
    }
    std::int32_t camera_object_count(std::int32_t r1, std::int32_t r2, std::int32_t r3) override {
        model.record("scene.camera_object_count", {text(r1), text(r2), text(r3)});
        return std::int32_t(model.camera_objects().size());
    }
    void rotation_between(mat4* out, const vec3& from, const vec3& to, std::int32_t r) override {
        model.record("scene.rotation_between", {text(from), text(to), text(r)});
        *out = rotation_carrying(from, to);
    }
};

}  // namespace

scene_model::scene_model() {
    // Preset cameras take the indices 0 to 2, so the first camera made as a shape has index 3.
    presets = {
        {"front", {0, 0, 20}, {0, 0, 0}, 1.0f, 0},
        {"user", {3, 4, 12}, {1, 2, 0}, 1.5f, 0},
        {"top", {0, 20, 0}, {0, 0, 0}, 1.0f, 0},
    };
    auto scene = std::make_unique<scene_object>(*this);
    scene_ = scene.get();
    // Owned but not tracked: borrowed objects have no count that could be wrong at the end.
    own(std::move(scene));
    auto light = std::make_unique<distant_light_object>(*this);
    distant_light = light.get();
    own(std::move(light));
}

scene_model::~scene_model() = default;

std::vector<host_call> scene_model::calls_named(const std::string& name) const {
    std::vector<host_call> out;
    for (const host_call& call : calls)
        if (call.name == name) out.push_back(call);
    return out;
}

std::vector<reference_record> scene_model::references() const { return {references_.begin(), references_.end()}; }

// Empty when each counted object was released exactly as often as needed. The number is the order
// of handing out from 0, so an unreleased fifth object that is an image reads "image #4: count 1,
// released too often 0".
std::vector<std::string> scene_model::reference_faults() const {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < references_.size(); ++i) {
        const reference_record& r = references_[i];
        if (r.count != 0 || r.over_releases != 0)
            faults.push_back(r.kind + " #" + std::to_string(i) + ": count " + std::to_string(r.count) +
                             ", released too often " + std::to_string(r.over_releases));
    }
    return faults;
}

// Methods call this before they change the model, so a call made to fail is listed but has no
// other effect.
void scene_model::record(const std::string& name, std::vector<std::string> arguments, bool may_throw) {
    calls.push_back({name, std::move(arguments)});
    if (!may_throw) return;
    // Counted for each name separately, and a call fails on one exact occurrence: with 2 set for
    // progress.step, the second step throws and the third goes through.
    const int occurrence = ++occurrences_[name];
    const auto chosen = throw_at_.find(name);
    if (chosen != throw_at_.end() && chosen->second == occurrence) throw host_failure(name + " failed");
}

// The count starts at 1, the reference the caller receives. The object keeps the address of this
// entry, so references_ must not move its elements as it grows.
reference_record& scene_model::track(const std::string& kind, std::unique_ptr<tracked> object) {
    own(std::move(object));
    references_.push_back({kind, 1, 0});
    return references_.back();
}

// Objects live as long as the model, whatever their count.
void scene_model::own(std::unique_ptr<tracked> object) { objects_.push_back(std::move(object)); }

// A new shape goes into the part under construction, or to the top level if there is none, and
// becomes the active shape.
shape_record* scene_model::add_shape(const std::string& name, bool is_part) {
    auto shape = std::make_unique<shape_record>();
    shape->name = name;
    shape->is_part = is_part;
    shape->parent = part_under_construction;
    auto interface = std::make_unique<shape_object>(*this, shape.get());
    shape->interface = interface.get();
    own(std::move(interface));
    active = shape.get();
    shapes_.push_back(std::move(shape));
    // The local pointer was emptied by the move; active points to the same record.
    return active;
}

// Removed shapes no longer count, and of several with one name the oldest wins.
shape_record* scene_model::find_shape(const std::string& name) const {
    for (const auto& shape : shapes_)
        if (!shape->removed && shape->name == name) return shape.get();
    return nullptr;
}

const shape_record* scene_model::find(const std::string& name) const { return find_shape(name); }

// Null means either no such shape or a shape at the top level.
const shape_record* scene_model::parent_of(const std::string& name) const {
    const shape_record* shape = find_shape(name);
    return shape ? shape->parent : nullptr;
}

namespace {
// Walks up through the parents. A shape counts as inside itself, which lets the callers treat a
// single camera and a whole part alike.
bool inside(const shape_record* shape, const shape_record* part) {
    for (; shape; shape = shape->parent)
        if (shape == part) return true;
    return false;
}
}  // namespace

void scene_model::transform_contents(shape_record* shape, const mat4& m) {
    for (const auto& each : shapes_) {
        // Parts have no camera to move; only the live cameras within are changed.
        if (each->removed || each->is_part || !inside(each.get(), shape)) continue;
        each->camera.eye = apply(m, each->camera.eye);
        each->camera.target = apply(m, each->camera.target);
    }
}

// Marks the shape and everything inside it instead of erasing them, so handles and interface
// pointers held by a caller stay valid.
void scene_model::remove_shape(shape_record* shape) {
    for (const auto& each : shapes_)
        if (inside(each.get(), shape)) each->removed = true;
}

// In order of creation, the same order camera_at_mutable counts in.
std::vector<const shape_record*> scene_model::camera_objects() const {
    std::vector<const shape_record*> out;
    for (const auto& shape : shapes_)
        if (!shape->removed && !shape->is_part) out.push_back(shape.get());
    return out;
}

std::int32_t scene_model::camera_count() const { return std::int32_t(presets.size() + camera_objects().size()); }

// Uses the same lookup as the mutable version, so a bad index counts as a fault here too.
const camera_record& scene_model::camera_at(std::int32_t index) const {
    return const_cast<scene_model*>(this)->camera_at_mutable(index);
}

// With three presets, index 4 leaves i = 1, the second live camera object.
camera_record& scene_model::camera_at_mutable(std::int32_t index) {
    static camera_record nowhere;
    if (index >= 0) {
        std::size_t i = std::size_t(index);
        if (i < presets.size()) return presets[i];
        i -= presets.size();
        // The count goes down only for live cameras, as the tests before it cut the condition
        // short. Removing a camera therefore moves the later ones down by one index.
        for (const auto& shape : shapes_)
            if (!shape->removed && !shape->is_part && i-- == 0) return shape->camera;
    }
    ++camera_faults;
    // Wiped at each fault, so values written through an earlier bad index do not come back.
    nowhere = {};
    return nowhere;
}

// Each pixel holds the camera index and its own x and y, so a test can tell from any pixel which
// camera made the image and whether it was moved. A strip has -1 in place of the index.
void scene_model::render(std::int32_t camera_index, host_image_size size, bool strip) {
    auto image = std::make_shared<image_record>();
    image->width = size.width;
    image->height = size.height;
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            image->pixels.push_back({strip ? -1.0f : float(camera_index), float(x), float(y)});
    current_image_ = image;
    // A strip leaves this alone, so a frame added after it still counts as the view of the last
    // full render.
    if (!strip) last_render_camera_ = camera_index;
}

void scene_model::add_movie_frame() {
    frame_record frame;
    // A copy, so later changes to the image do not reach frames already taken.
    if (current_image_) frame.image = *current_image_;
    frame.camera_index = last_render_camera_;
    // Eye and target are read when the frame is added, not when it was rendered, so a camera moved
    // in between shows its new place.
    const camera_record& camera = camera_at(last_render_camera_);
    frame.eye = camera.eye;
    frame.target = camera.target;
    frame.light_direction = light_direction;
    frames.push_back(frame);
    // The frame is kept in memory even when no movie is open; only the line in the file depends on
    // that.
    if (movie_open) std::ofstream(movie_path, std::ios::binary | std::ios::app) << "frame\n";
}

}  // namespace recording
