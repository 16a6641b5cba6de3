/*
 * Plays the host's side of the interfaces a module calls: scene, camera, light, rendering, images,
 * dialogs and progress. The services keep little of their own and work on one shared state, which
 * holds the scene tree, the cameras, the current image and the open movie. A render takes a buffer
 * from the spare images, draws the tree's meshes through the selected camera and makes the result
 * the current image. Adding a movie frame passes that buffer on and marks it, so a later write
 * through an image interface goes to a copy. Within a movie the order is open, render, add frame,
 * close; calls out of order throw host_error.
 */
#include "host/stand_in_host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "host/camera_orientation.h"
#include "host/render/vector_math.h"
#include "host/host_error.h"

namespace host {

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// IUnknown with a real count. Interfaces the host hands out as new references die at their
// last Release; borrowed ones and the host's own facets live as long as the host, and a
// Release that finds no reference is counted as the caller's fault.
template <class Interface>
class counted : public Interface {
public:
    // destroy_at_zero is true for objects made anew for each caller (images, dialogs, progress)
    // and false for those the state owns, which a Release must not delete. The statistics are kept
    // by reference and must outlive the object.
    counted(host_statistics& statistics, bool destroy_at_zero)
        : statistics_(statistics), destroy_at_zero_(destroy_at_zero) {}
    // Release deletes through this base, so the destructor has to be virtual: progress_service
    // does its final display and closes its window in its own.
    virtual ~counted() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override {
        // One total over all counted objects, so it returns to 0 once each reference taken has
        // been released, whichever object it was for.
        ++statistics_.live_references;
        return ++count_;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // With no reference left to give back, both counts stay as they are. Decrementing here
        // would wrap the unsigned count_ to its largest value and spoil live_references.
        if (count_ == 0) {
            ++statistics_.over_releases;
            return 0;
        }
        --statistics_.live_references;
        // Kept in a local because the object, count_ included, is gone after the delete.
        ULONG left = --count_;
        if (left == 0 && destroy_at_zero_) delete this;
        return left;
    }
    // A new reference for the caller.
    counted* handed_out() {
        // Objects are built with a count of 0, so this makes it 1, and one Release by the caller
        // ends a destroy-at-zero object.
        AddRef();
        return this;
    }

private:
    host_statistics& statistics_;
    bool destroy_at_zero_;
    ULONG count_ = 0;
};

}  // namespace

// Declared ahead, outside the unnamed namespace, because the state holds pointers to it before the
// class can be defined.
class shape_service;
class image_service;

namespace {

// A rendered image. Once handed to the movie output it is never written again: the output
// may still be reading it.
struct host_image_buffer {
    image_buffer image;
    // Set when the frame goes to the movie output and cleared when take_image hands the buffer out
    // again.
    bool in_movie = false;
};

// The images that renders have finished with, kept for the next renders: a frame's worth of
// fresh memory costs a page fault per page at its first touch. The movie output gives its
// frames back from its own threads once it has converted them, into a free slot; only the
// host's thread takes them out. (Slots of atomics rather than a lock: the Windows host's
// C++ runtime has no mutex.)
struct spare_images {
    // A null slot is free; a pointer in a slot belongs to the pool until take_image exchanges it
    // out.
    std::array<std::atomic<host_image_buffer*>, 16> slots{};
    ~spare_images() {
        // The deleter of each image from take_image shares ownership of this pool, so this runs
        // after the last of those images has come back.
        for (auto& slot : slots) delete slot.load(std::memory_order_acquire);
    }
};

// An image of the size; its pixels are left as they were.
std::shared_ptr<host_image_buffer> take_image(const std::shared_ptr<spare_images>& spares, std::int32_t width,
                                              std::int32_t height) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // One of the same size when there is one (a stereo capture alternates two sizes), or any.
    std::atomic<host_image_buffer*>* chosen = nullptr;
    // Prefers a spare with exactly this number of pixels, whatever its shape: 200x100 also fits
    // 100x200. Without a match, chosen ends at the last occupied slot seen. Other threads can fill
    // empty slots meanwhile but take nothing out, so a spare seen here is still there for the
    // exchange below.
    for (auto& slot : spares->slots) {
        host_image_buffer* spare = slot.load(std::memory_order_acquire);
        if (!spare) continue;
        chosen = &slot;
        if (spare->image.pixels.size() == count) break;
    }
    // The acquire pairs with the release in the deleter below: whatever another thread did with
    // the buffer before giving it back has happened before the pixels are overwritten here.
    std::unique_ptr<host_image_buffer> image(chosen ? chosen->exchange(nullptr, std::memory_order_acquire) : nullptr);
    if (!image) image = std::make_unique<host_image_buffer>();
    image->image.width = width;
    image->image.height = height;
    // With an equal count this changes nothing and the old picture remains, so a caller has to
    // write each pixel, as render_rows and writable do.
    image->image.pixels.resize(count);
    image->in_movie = false;
    // The deleter runs on whichever thread drops the last reference. It holds spares by
    // shared_ptr, so a frame that the movie output still keeps when the host is gone finds its
    // pool alive.
    return std::shared_ptr<host_image_buffer>(image.release(), [spares](host_image_buffer* done) {
        for (auto& slot : spares->slots) {
            // Set to null anew for each slot: a failed compare_exchange stores the pointer it
            // found here, and the next try would then compare against that.
            host_image_buffer* empty = nullptr;
            if (slot.compare_exchange_strong(empty, done, std::memory_order_release)) return;
        }
        delete done;  // no slot free
    });
}

}  // namespace

// What all the services share. Each service holds a reference to it, and it owns them in turn,
// apart from those that go at their last Release.
struct stand_in_host::state {
    explicit state(host_setup given) : setup(std::move(given)) {}

    host_setup setup;
    host_statistics statistics;
    scene_tree tree;
    // Camera indices run through these first and then through the tree's camera objects: with 2
    // presets and 1 object, indices 0 and 1 are presets and 2 is the object.
    std::vector<camera_view> presets;
    // As last selected; read it through selected(), since the number of cameras can shrink after
    // the choice.
    int current_camera = 0;
    vec3 towards_light;
    host_image_size image_size;
    std::shared_ptr<spare_images> spares = std::make_shared<spare_images>();
    // An empty buffer from the start, so that the current image can be asked for before the first
    // render.
    std::shared_ptr<host_image_buffer> current_image = std::make_shared<host_image_buffer>();
    std::unique_ptr<movie_sink> movie;
    // The image size when the movie was opened. The image size may change afterwards; the frames
    // added must still have this one.
    host_image_size movie_frame_size{0, 0};
    std::function<void()> refresh_progress;  // of the progress dialog alive now
    // The camera of the renders since the last frame, while they were all whole and through one.
    camera_view frame_camera{};
    // Set back to 0 by add_movie_frame. A frame added with no render before it has no camera to
    // report.
    int frame_renders = 0;
    bool frame_one_camera = true;

    // The host's own facets; `owned` destroys each as what it is.
    host_scene* scene = nullptr;
    host_rendering* rendering = nullptr;
    host_camera* camera = nullptr;
    host_light* light = nullptr;
    host_distant_light* distant = nullptr;
    std::vector<std::shared_ptr<void>> owned;
    std::deque<std::unique_ptr<shape_service>> shapes;  // by shape_id
    // From the handle a shape gives out, its own address, back to its id. Missing shapes are not
    // entered, so activate_shape refuses their handles.
    std::unordered_map<host_shape_handle, shape_id> handles;
    // Kept until the host goes, since the module borrows them and may use one at any later time.
    // Each failed find_shape adds one.
    std::vector<std::unique_ptr<shape_service>> missing_shapes;

    int camera_count() const { return int(presets.size() + tree.camera_objects().size()); }

    void check_camera_index(int index) const {
        if (index < 0 || index >= camera_count())
            throw host_error("camera index " + std::to_string(index) + " outside 0.." +
                             std::to_string(camera_count() - 1));
    }

    // The one way from an index to a view. A preset's stored up is not used: it is worked out anew
    // from the direction target to eye. Camera objects get theirs from the tree, which knows their
    // placement.
    camera_view camera_at(int index) const {
        check_camera_index(index);
        if (index < int(presets.size())) {
            camera_view view = presets[index];
            view.up = default_up(view.eye - view.target);
            return view;
        }
        return tree.camera_object_view(tree.camera_objects()[index - presets.size()]);
    }

    // A removed camera object can leave the index past the end.
    int selected() const { return current_camera < camera_count() ? current_camera : 0; }

    // Only mesh shapes are collected. Parts add nothing here themselves, as the transforms applied
    // to them are already in the placement of the meshes inside them.
    std::vector<placed_mesh> meshes() const {
        std::vector<placed_mesh> all;
        for (shape_id id : tree.all_shapes()) {
            const shape_node& node = tree.node(id);
            if (node.kind == shape_kind::mesh) all.push_back({node.mesh, node.placement});
        }
        return all;
    }

    // A new current image of the image size, with the rows given rendered and the rest blank.
    void render_rows(int first_row, int row_count) {
        // The movie output writes the kept frame in this one's stead: any image of the size will do.
        if (setup.frame_kept && setup.frame_kept(statistics.frames) && current_image &&
            current_image->image.width == image_size.width && current_image->image.height == image_size.height) {
            // Its camera is the one it was rendered through before.
            note_frame_camera(camera_at(selected()), first_row <= 0 && (long long)first_row + row_count >= image_size.height);
            return;
        }
        // A kept frame has returned above, so it adds neither to the render time nor to the number
        // of renders.
        auto start = clock_type::now();
        const camera_view view = camera_at(selected());
        // Given up first, so that it can come straight back when no one else holds it.
        current_image.reset();
        std::shared_ptr<host_image_buffer> buffer = take_image(spares, image_size.width, image_size.height);
        image_buffer& image = buffer->image;
        // The rows render_meshes draws: [first_row, first_row + row_count) after moving
        // first_row into the image. The others are background.
        const std::size_t width = std::size_t(image.width);
        // For a height of 100: first_row -10 with 30 rows gives 0..30, first_row 90 with 30 rows
        // gives 90..100, and first_row 120 gives the empty range 100..100, a picture of background
        // only.
        const int begin = std::clamp(first_row, 0, image.height);
        // Summed as long long so that a huge row_count cannot overflow before the limit to the
        // height applies; a negative one counts as no rows.
        const int end = int(std::min<long long>(image.height, (long long)begin + std::max(0, row_count)));
        const auto pixels = image.pixels.begin();
        // The buffer may still hold an earlier picture. These two fills replace it above and below
        // the rendered rows.
        std::fill(pixels, pixels + begin * width, setup.rendering.background);
        std::fill(pixels + end * width, image.pixels.end(), setup.rendering.background);
        render_meshes(meshes(), view, towards_light, setup.rendering, image, first_row, row_count);
        // Only a render that covers all rows counts as whole; a band such as 0..50 of 100 costs
        // the frame its single camera.
        note_frame_camera(view, begin == 0 && end == image.height);
        current_image = std::move(buffer);
        statistics.render_seconds += seconds_since(start);
        ++statistics.renders;
    }

    // The image an interface shows, as the module may write it: a copy once the one it was
    // is in a movie, which stands for it as the current image too.
    std::shared_ptr<host_image_buffer> writable(const std::shared_ptr<host_image_buffer>& image) {
        // Until the buffer goes into a movie, writes land in it directly, so they also show in the
        // current image if that is the same buffer.
        if (!image->in_movie) return image;
        std::shared_ptr<host_image_buffer> copy = take_image(spares, image->image.width, image->image.height);
        copy->image.pixels = image->image.pixels;
        // The module's changes must reach the next frame added, which is taken from current_image.
        // If a newer render has replaced it, only the interface that writes moves to the copy.
        if (current_image == image) current_image = copy;
        return copy;
    }

    shape_service* shape_for(shape_id id);

    // Called once per render, kept frames included. One render that is partial or through a
    // different camera clears frame_one_camera, and it stays cleared until add_movie_frame. Two
    // whole renders from the same eye keep it; a stereo pair from two eyes loses it.
    void note_frame_camera(const camera_view& view, bool whole) {
        const auto same = [](vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        // On the first render of a frame, frame_camera still holds the camera of the frame before,
        // and comparing with it would count any camera move between frames as a second camera.
        if (frame_renders > 0)
            frame_one_camera = frame_one_camera && same(view.eye, frame_camera.eye) &&
                               same(view.target, frame_camera.target) && same(view.up, frame_camera.up) &&
                               view.zoom == frame_camera.zoom && view.mode == frame_camera.mode;
        frame_one_camera = frame_one_camera && whole;
        frame_camera = view;
        ++frame_renders;
    }
};

namespace {
// Both limits are allowed themselves: 1x1 passes, 0x1 throws. Callers check before they store or
// allocate, so a refused size changes nothing.
void check_size(const host_image_size& size) {
    if (size.width < 1 || size.height < 1 || size.width > max_image_side || size.height > max_image_side)
        throw host_error("image size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                         " outside 1..16384");
}
}  // namespace

// A shape of the scene, borrowed by the module; it outlives its removal so a stale pointer
// fails cleanly. The missing shape stands for a name that find_shape did not find.
class shape_service final : public counted<host_shape> {
public:
    shape_service(stand_in_host::state& s, shape_id id, std::string name)
        : counted(s.statistics, false), s_(s), id_(id), name_(std::move(name)) {}
    // The handle is the object's address, the same value under which shape_for enters it in
    // handles.
    host_shape_handle shape_handle(std::int32_t, std::int32_t) override { return this; }
    void transform(const mat4& m, std::int32_t) override { s_.tree.transform(checked(), m); }
    void remove(std::int32_t) override { s_.tree.remove(checked()); }
    // Throws before the tree is touched, but only for the missing shape. The id of a removed shape
    // passes and goes on to the tree.
    shape_id checked() const {
        if (id_ == no_shape) throw host_error("no shape named \"" + name_ + "\"");
        return id_;
    }

private:
    stand_in_host::state& s_;
    shape_id id_;
    std::string name_;
};

// Makes the services for all ids up to this one, so that position and id stay equal: with 2
// present and id 4 asked for, 2, 3 and 4 are made. The id must be that of a real shape; find_shape
// sorts out no_shape beforehand.
shape_service* stand_in_host::state::shape_for(shape_id id) {
    while (shapes.size() <= std::size_t(id)) {
        shape_id next = shape_id(shapes.size());
        // Held by pointer, so the addresses the module already has stay valid while the deque
        // grows.
        shapes.push_back(std::make_unique<shape_service>(*this, next, tree.node(next).name));
        handles[shapes.back().get()] = next;
    }
    return shapes[id].get();
}

namespace {

using state = stand_in_host::state;

// The renderer's image as a counted interface; it holds the buffer it was given, so the
// current image stays itself while later renders make new ones.
class image_service final : public counted<host_image> {
public:
    image_service(state& s, std::shared_ptr<host_image_buffer> image) : counted(s.statistics, true), s_(s) {
        show(std::move(image));
    }
    // The module copies stereo pairs through these, four calls a pixel: a bounds check and a
    // copy, with everything else out of the way.
    void get_pixel(std::int32_t x, std::int32_t y, host_pixel* out, std::int32_t) override {
        // As an unsigned number a negative coordinate becomes very large (-1 is 4294967295), so
        // one comparison covers both ends.
        if (std::uint32_t(x) >= width_ || std::uint32_t(y) >= height_) outside(x, y);
        *out = pixels_[std::size_t(y) * width_ + std::size_t(x)];
    }
    void set_pixel(std::int32_t x, std::int32_t y, const host_pixel& pixel, std::int32_t) override {
        if (std::uint32_t(x) >= width_ || std::uint32_t(y) >= height_) outside(x, y);
        // Comes after the bounds check, so a refused write makes no copy, and before pixels_ is
        // used, because the copy replaces that pointer. The copy is not in a movie, so further
        // writes go straight to it until it is added as a frame itself.
        if (image_->in_movie) copy_before_writing();
        pixels_[std::size_t(y) * width_ + std::size_t(x)] = pixel;
    }

private:
    // Out of line, so that the calls that write need no stack frame.
    [[gnu::cold, gnu::noinline]] void copy_before_writing() { show(s_.writable(image_)); }
    // Buffer, pointer and size have to change together. The raw pointer stays good because holding
    // image_ keeps the buffer out of the spare images, and take_image resizes only buffers from
    // there.
    void show(std::shared_ptr<host_image_buffer> image) {
        image_ = std::move(image);
        pixels_ = image_->image.pixels.data();
        width_ = std::uint32_t(image_->image.width);
        height_ = std::uint32_t(image_->image.height);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void outside(std::int32_t x, std::int32_t y) const {
        throw host_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the " +
                         std::to_string(width_) + "x" + std::to_string(height_) + " image");
    }
    state& s_;
    std::shared_ptr<host_image_buffer> image_;
    host_pixel* pixels_ = nullptr;
    std::uint32_t width_ = 0, height_ = 0;
};

class rendering_service final : public counted<host_rendering> {
public:
    explicit rendering_service(state& s) : counted(s.statistics, false), s_(s) {}
    host_image_size* get_image_size(host_image_size* out, std::int32_t) override {
        *out = s_.image_size;
        return out;
    }
    void set_image_size(const host_image_size& size, std::int32_t) override {
        check_size(size);
        // Takes effect with the next render; the current image and an open movie keep the size
        // they have.
        s_.image_size = size;
    }
    void open_movie_output(const char* const* path, std::int32_t) override {
        if (!path || !*path) throw host_error("movie output without a path");
        if (s_.movie) throw host_error("a movie output is already open");
        if (!s_.setup.open_movie) throw host_error("this host has no movie output");
        s_.movie = s_.setup.open_movie(*path, s_.image_size.width, s_.image_size.height);
        s_.movie_frame_size = s_.image_size;
    }
    void add_movie_frame(std::int32_t) override {
        if (!s_.movie) throw host_error("no movie output is open");
        const image_buffer& frame = s_.current_image->image;
        // Compares the image itself rather than the image size set: that may have changed since
        // the last render.
        if (frame.width != s_.movie_frame_size.width || frame.height != s_.movie_frame_size.height)
            throw host_error("frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                             " for a movie of " + std::to_string(s_.movie_frame_size.width) + "x" +
                             std::to_string(s_.movie_frame_size.height));
        auto start = clock_type::now();
        // Has to be set before the output gets the frame: from then on its threads may read the
        // pixels, and a write through an image interface must go to a copy.
        s_.current_image->in_movie = true;
        // Points at the image inside the buffer but shares ownership of the whole buffer, so that
        // dropping the last reference runs the deleter from take_image and returns it to the spare
        // images.
        s_.movie->add_frame(std::shared_ptr<const image_buffer>(s_.current_image, &frame));
        s_.statistics.movie_seconds += seconds_since(start);
        // Counted once the frame is added, so while the next one is rendered this is its number
        // from 0, and render_rows passes it to frame_kept.
        ++s_.statistics.frames;
        if (s_.setup.on_frame) s_.setup.on_frame(frame);
        if (s_.setup.on_frame_camera && s_.frame_renders > 0 && s_.frame_one_camera)
            s_.setup.on_frame_camera(s_.frame_camera, s_.meshes());
        // The renders from here on belong to the next frame.
        s_.frame_renders = 0;
        s_.frame_one_camera = true;
        // The module retitles the progress window after each step; show that with the next frame.
        if (s_.refresh_progress) s_.refresh_progress();
    }
    void close_movie_output(std::int32_t) override {
        if (!s_.movie) throw host_error("no movie output is open");
        auto start = clock_type::now();
        // Taken out of the state first, so the movie counts as closed even when finish() throws,
        // and another can be opened.
        std::unique_ptr<movie_sink> movie = std::move(s_.movie);
        movie->finish();
        s_.statistics.movie_seconds += seconds_since(start);
        // Asked only after finish(), so an abort still leaves the movie output finished.
        if (s_.setup.abort_requested && s_.setup.abort_requested()) throw aborted();
    }
    void render(std::int32_t, std::int32_t) override { s_.render_rows(0, s_.image_size.height); }
    // Only the rows of the region matter: y 10 and height 20 render rows 10 to 29 over the full
    // width, and the rest of the image becomes background.
    void render_region(const host_rect& region, std::int32_t, std::int32_t) override {
        if (region.width < 0 || region.height < 0) throw host_error("render region of negative size");
        s_.render_rows(region.y, region.height);
    }
    host_image* rendered_image(std::int32_t) override {
        // Two calls without a render between them give two interfaces on the same buffer, so what
        // is written through one can be read through the other, as long as the buffer is in no
        // movie.
        return (new image_service(s_, s_.current_image))->handed_out();
    }

private:
    state& s_;
};

class camera_service final : public counted<host_camera> {
public:
    explicit camera_service(state& s) : counted(s.statistics, false), s_(s) {}
    vec3* get_eye(vec3* out, std::int32_t, std::int32_t) override {
        *out = s_.camera_at(s_.selected()).eye;
        return out;
    }
    vec3* get_target(vec3* out, std::int32_t, std::int32_t) override {
        *out = s_.camera_at(s_.selected()).target;
        return out;
    }
    float get_zoom(std::int32_t, std::int32_t) override { return s_.camera_at(s_.selected()).zoom; }
    void set_zoom(std::int32_t, float zoom, std::int32_t) override {
        // Written as !(zoom > 0) so that NaN, for which each comparison is false, is refused along
        // with zero and negative values.
        if (!(zoom > 0) || !std::isfinite(zoom)) throw host_error("zoom must be a positive number");
        int index = s_.selected();
        // Presets and camera objects are stored apart, so the change goes to whichever holds the
        // selected camera and stays with it when another is selected.
        if (index < int(s_.presets.size()))
            s_.presets[index].zoom = zoom;
        else
            s_.tree.node(object_at(index)).zoom = zoom;
    }
    std::int32_t preset_camera_count(std::int32_t) override { return std::int32_t(s_.presets.size()); }
    // The index in effect: 0 once the chosen one lies past the end.
    std::int32_t current_camera(std::int32_t) override { return s_.selected(); }
    void select_camera(std::int32_t index, std::int32_t) override {
        // Throws before the assignment, so a bad index leaves the selection as it was.
        s_.check_camera_index(index);
        s_.current_camera = index;
    }
    void set_camera_mode(std::int32_t mode, std::int32_t) override {
        int index = s_.selected();
        if (index < int(s_.presets.size()))
            s_.presets[index].mode = mode;
        else
            s_.tree.node(object_at(index)).mode = mode;
    }

private:
    // Only for indices past the presets. Removed objects are skipped in the list, so later ones
    // move up: with 2 presets and objects at 2 and 3, removing the first makes the second number
    // 2.
    shape_id object_at(int index) const { return s_.tree.camera_objects()[index - s_.presets.size()]; }
    state& s_;
};

class distant_light_service final : public counted<host_distant_light> {
public:
    explicit distant_light_service(state& s) : counted(s.statistics, false), s_(s) {}
    vec3* get_direction(vec3* out, std::int32_t) override {
        *out = s_.towards_light;
        return out;
    }
    // Kept as given, without normalizing, and used from the next render on.
    void set_direction(const vec3& direction, std::int32_t) override { s_.towards_light = direction; }

private:
    state& s_;
};

class light_service final : public counted<host_light> {
public:
    explicit light_service(state& s) : counted(s.statistics, false), s_(s) {}
    // Borrowed: no reference is added, unlike with get_light, so the caller has none to release.
    // The pointer is read at the call because the constructor sets it after building this service.
    host_distant_light* distant_light(std::int32_t, std::int32_t) override { return s_.distant; }

private:
    state& s_;
};

// The module appends items, sets their starting values, asks, and reads the values back. All of
// these work on the same content_, which is also what answer_dialog is given.
class dialog_service final : public counted<host_dialog> {
public:
    explicit dialog_service(state& s) : counted(s.statistics, true), s_(s) {}
    void set_title(const char* title, std::int32_t) override { content_.title = title ? title : ""; }
    host_dialog_item append_item(std::int32_t kind, const char* title, std::int32_t id, const char* unit) override {
        content_.items.push_back({kind, title ? title : "", id, unit ? unit : ""});
        // The handle is the item's position, 0 for the first. It stays valid because items are
        // only ever appended.
        return host_dialog_item(content_.items.size() - 1);
    }
    void set_int(host_dialog_item item, std::int32_t value, std::int32_t) override {
        at(item, host_item_int).int_value = value;
    }
    void set_float(host_dialog_item item, float value, std::int32_t) override {
        at(item, host_item_float).float_value = value;
    }
    bool ask(std::int32_t, std::int32_t) override {
        // Without an answer_dialog in the setup each dialog is answered with false.
        return s_.setup.answer_dialog && s_.setup.answer_dialog(content_);
    }
    void get_bool(host_dialog_item item, bool* out, std::int32_t) override { *out = at(item, host_item_bool).bool_value; }
    void get_int(host_dialog_item item, std::int32_t* out, std::int32_t) override {
        *out = at(item, host_item_int).int_value;
    }
    void get_float(host_dialog_item item, float* out, std::int32_t) override {
        *out = at(item, host_item_float).float_value;
    }
    void get_selection(host_dialog_item item, std::int32_t* out, std::int32_t) override {
        *out = at(item, host_item_choice).selection;
    }

private:
    // Guards the setters and getters alike: the item must exist and be of the kind the call is
    // for, so get_int on a float item throws instead of reading a field that was never set.
    dialog_item& at(host_dialog_item item, std::int32_t kind) {
        if (item < 0 || item >= host_dialog_item(content_.items.size()))
            throw host_error("dialog item " + std::to_string(item) + " does not exist");
        if (content_.items[item].kind != kind)
            throw host_error("dialog item " + std::to_string(item) + " is of kind " +
                             std::to_string(content_.items[item].kind) + ", not " + std::to_string(kind));
        return content_.items[item];
    }
    state& s_;
    dialog_content content_;
};

// Lives from create_progress to the module's last Release. Steps only move the position; what the
// user sees is brought up to date with each movie frame and once more at the end.
class progress_service final : public counted<host_progress> {
public:
    progress_service(state& s, const char* title) : counted(s.statistics, true), s_(s) {
        if (s_.setup.windows.create) window_ = s_.setup.windows.create(title ? title : "");
        if (s_.setup.make_progress_display) display_ = s_.setup.make_progress_display();
        s_.refresh_progress = [this] { show(); };
    }
    ~progress_service() override {
        // The function holds a plain pointer to this object, and add_movie_frame would call it
        // after the object is gone.
        s_.refresh_progress = nullptr;
        if (display_) {
            // Shows the steps made since the last frame. It must come before the window is
            // destroyed, because show() reads the window's text.
            show();
            display_->finish();
        }
        if (window_ && s_.setup.windows.destroy) s_.setup.windows.destroy(window_);
    }
    void set_range(std::int32_t minimum, std::int32_t maximum, std::int32_t) override {
        if (display_) display_->set_range(minimum, maximum);
    }
    void set_position(std::int32_t position, std::int32_t) override {
        // Kept here as well as in the display, because step() counts on from it and show() passes
        // it along.
        position_ = position;
        if (display_) display_->set_position(position);
    }
    void step(std::int32_t count, std::int32_t) override {
        // Checked before the position moves, so a cancelled step is not counted. This throw is how
        // a request to cancel or abort reaches the module in the middle of its work.
        if ((s_.setup.cancel_requested && s_.setup.cancel_requested()) ||
            (s_.setup.abort_requested && s_.setup.abort_requested()))
            throw cancelled();
        // Shown with the next frame or at the end, once the module has retitled the window.
        position_ += count;
    }

private:
    void show() {
        // The text is empty when there is no window or no way to read one.
        if (display_) display_->show(position_, window_ && s_.setup.windows.text ? s_.setup.windows.text(window_) : "");
    }
    state& s_;
    void* window_ = nullptr;
    std::unique_ptr<progress_display> display_;
    std::int32_t position_ = 0;
};

// The module's way in to everything else. Dialogs, progress and the facets come with a reference
// that the caller must release; shapes are borrowed and come without one.
class scene_service final : public counted<host_scene> {
public:
    explicit scene_service(state& s) : counted(s.statistics, false), s_(s) {}
    host_dialog* create_dialog(std::int32_t, std::int32_t) override { return (new dialog_service(s_))->handed_out(); }
    host_progress* create_progress(const char* title, std::int32_t) override {
        return (new progress_service(s_, title))->handed_out();
    }
    host_rendering* get_rendering(std::int32_t) override {
        // The facet outlives its count, but without this the caller's Release would be counted as
        // one too many.
        s_.rendering->AddRef();
        return s_.rendering;
    }
    host_camera* get_camera(std::int32_t) override {
        s_.camera->AddRef();
        return s_.camera;
    }
    host_light* get_light(std::int32_t) override {
        s_.light->AddRef();
        return s_.light;
    }
    void begin_scene_change(std::int32_t) override { s_.tree.begin_change(); }
    void end_scene_change(std::int32_t) override { s_.tree.end_change(); }
    void reset_active(std::int32_t) override { s_.tree.reset_active(); }
    host_shape* create_camera_object(const vec3& eye, const vec3& target, const char* name, std::int32_t) override {
        // A camera object starts with the zoom of the camera current now.
        float zoom = s_.camera_at(s_.selected()).zoom;
        return s_.shape_for(s_.tree.add_camera(name ? name : "", eye, target, zoom));
    }
    void create_part(const char* name, std::int32_t) override { s_.tree.create_part(name ? name : ""); }
    // Returns an object even when nothing has that name. The caller learns of it through found,
    // which may be null, or through the host_error thrown when the missing shape is transformed or
    // removed.
    host_shape* find_shape(const char* name, bool* found) override {
        shape_id id = s_.tree.find(name ? name : "");
        if (found) *found = id != no_shape;
        if (id != no_shape) return s_.shape_for(id);
        s_.missing_shapes.push_back(std::make_unique<shape_service>(s_, no_shape, name ? name : ""));
        return s_.missing_shapes.back().get();
    }
    void activate_shape(host_shape_handle handle) override {
        auto found = s_.handles.find(handle);
        if (found == s_.handles.end()) throw host_error("activate_shape with a handle that names no shape");
        s_.tree.activate(found->second);
    }
    void adopt_active(std::int32_t, std::int32_t) override { s_.tree.adopt_active(); }
    void finish_part(std::int32_t) override { s_.tree.finish_part(); }
    std::int32_t camera_object_count(std::int32_t, std::int32_t, std::int32_t) override {
        // Presets are not included; preset_camera_count gives those.
        return std::int32_t(s_.tree.camera_objects().size());
    }
    void rotation_between(mat4* out, const vec3& from, const vec3& to, std::int32_t) override {
        *out = rotation_between_directions(from, to);
    }

private:
    state& s_;
};

// The pointer returned is a plain one that stays good as long as the state, whose list keeps the
// service alive.
template <class Service>
Service* own(state& s, std::shared_ptr<Service> service) {
    s.owned.push_back(service);
    return service.get();
}

}  // namespace

stand_in_host::stand_in_host(host_setup setup) : state_(std::make_unique<state>(std::move(setup))) {
    state& s = *state_;
    s.presets = s.setup.preset_cameras;
    // There has to be at least one camera: selected() falls back to index 0, and the renders and
    // camera reads rely on that one existing.
    if (s.presets.empty()) s.presets.push_back({{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 35.0f, perspective_mode});
    s.towards_light = s.setup.towards_light;
    check_size(s.setup.image_size);
    s.image_size = s.setup.image_size;
    // The services reach one another through the state at the time of a call, not in their
    // constructors, so a facet still null here does no harm to those built before it.
    s.scene = own(s, std::make_shared<scene_service>(s));
    s.rendering = own(s, std::make_shared<rendering_service>(s));
    s.camera = own(s, std::make_shared<camera_service>(s));
    s.light = own(s, std::make_shared<light_service>(s));
    s.distant = own(s, std::make_shared<distant_light_service>(s));
}

// Defined here, where the state and the shape services it owns are complete types, as destroying
// them through unique_ptr requires.
stand_in_host::~stand_in_host() = default;

host_scene* stand_in_host::scene() { return state_->scene; }
scene_tree& stand_in_host::tree() { return state_->tree; }

shape_id stand_in_host::add_mesh(const std::string& name, std::shared_ptr<const triangle_mesh> mesh) {
    return state_->tree.add_mesh(name, std::move(mesh));
}

int stand_in_host::camera_count() const { return state_->camera_count(); }
int stand_in_host::current_camera() const { return state_->selected(); }
camera_view stand_in_host::camera(int index) const { return state_->camera_at(index); }
vec3 stand_in_host::towards_light() const { return state_->towards_light; }
host_image_size stand_in_host::image_size() const { return state_->image_size; }
// The reference is good until the next render, which gives the buffer up.
const image_buffer& stand_in_host::current_image() const { return state_->current_image->image; }
bool stand_in_host::movie_open() const { return state_->movie != nullptr; }
const host_statistics& stand_in_host::statistics() const { return state_->statistics; }

// Renders on the side, into an image of its own already filled with background. The current image,
// the statistics and the camera noted for the frame stay untouched.
image_buffer stand_in_host::render_view(const camera_view& camera, host_image_size size) const {
    check_size(size);
    image_buffer image(size.width, size.height, state_->setup.rendering.background);
    render_meshes(state_->meshes(), camera, state_->towards_light, state_->setup.rendering, image, 0, size.height);
    return image;
}

}  // namespace host
