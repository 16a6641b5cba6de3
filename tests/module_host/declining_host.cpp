/*
 * Supplies a scene and a dialog that do just enough for a run to end at its dialog. The scene
 * creates the dialog, whose ask returns false or throws, as the outcome passed to
 * make_declining_scene decides. Both write what happens to them into one declining_host_record,
 * which the caller owns and must keep alive longer than either. The dialog deletes itself on its
 * last Release, while the scene lives until destroy_declining_scene.
 */
#include "tests/module_host/declining_host.h"

namespace {

// The reference count lives in the record, not in the object, so it can still be read after the
// dialog has deleted itself. Dialogs made from one record share that count, so it describes one
// live dialog at a time.
class declining_dialog final : public host_dialog {
public:
    declining_dialog(declining_host_record& record, ask_outcome outcome) : record_(record), outcome_(outcome) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++record_.dialog_references); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because no member may be touched after delete this.
        const int left = --record_.dialog_references;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    void set_title(const char* title, std::int32_t) override { record_.dialog_title = title; }
    // The id serves as the item handle and nothing is stored, so the getters ignore their item and
    // give false or 0.
    host_dialog_item append_item(std::int32_t, const char*, std::int32_t id, const char*) override { return id; }
    void set_int(host_dialog_item, std::int32_t, std::int32_t) override {}
    void set_float(host_dialog_item, float, std::int32_t) override {}
    bool ask(std::int32_t, std::int32_t) override {
        // The exception unwinds through the caller; dialog_references then shows whether the
        // dialog was released on the way.
        if (outcome_ == ask_outcome::throw_host_exception) throw host_exception{42};
        return false;
    }
    void get_bool(host_dialog_item, bool* out, std::int32_t) override { *out = false; }
    void get_int(host_dialog_item, std::int32_t* out, std::int32_t) override { *out = 0; }
    void get_float(host_dialog_item, float* out, std::int32_t) override { *out = 0; }
    void get_selection(host_dialog_item, std::int32_t* out, std::int32_t) override { *out = 0; }

private:
    declining_host_record& record_;
    ask_outcome outcome_;
};

// Every operation but create_dialog is one a declined run must not reach.
class declining_scene final : public host_scene {
public:
    declining_scene(declining_host_record& record, ask_outcome outcome) : record_(record), outcome_(outcome) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The scene is not counted: the fixed 1 means Release never frees it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    host_dialog* create_dialog(std::int32_t, std::int32_t) override {
        ++record_.dialogs_created;
        auto* dialog = new declining_dialog(record_, outcome_);
        // This reference belongs to the caller: the count goes from 0 to 1, and one matching
        // Release deletes the dialog.
        dialog->AddRef();
        return dialog;
    }
    host_progress* create_progress(const char*, std::int32_t) override { return unexpected<host_progress>(); }
    host_rendering* get_rendering(std::int32_t) override { return unexpected<host_rendering>(); }
    host_camera* get_camera(std::int32_t) override { return unexpected<host_camera>(); }
    host_light* get_light(std::int32_t) override { return unexpected<host_light>(); }
    void begin_scene_change(std::int32_t) override { unexpected<void>(); }
    void end_scene_change(std::int32_t) override { unexpected<void>(); }
    void reset_active(std::int32_t) override { unexpected<void>(); }
    host_shape* create_camera_object(const vec3&, const vec3&, const char*, std::int32_t) override {
        return unexpected<host_shape>();
    }
    void create_part(const char*, std::int32_t) override { unexpected<void>(); }
    host_shape* find_shape(const char*, bool*) override { return unexpected<host_shape>(); }
    void activate_shape(host_shape_handle) override { unexpected<void>(); }
    void adopt_active(std::int32_t, std::int32_t) override { unexpected<void>(); }
    void finish_part(std::int32_t) override { unexpected<void>(); }
    std::int32_t camera_object_count(std::int32_t, std::int32_t, std::int32_t) override {
        unexpected<void>();
        return 0;
    }
    void rotation_between(mat4*, const vec3&, const vec3&, std::int32_t) override { unexpected<void>(); }

private:
    // Counts the call and gives a null pointer of the type asked for. With void it yields a null
    // void*, which the operations without a pointer result discard.
    template <class Result>
    Result* unexpected() {
        ++record_.other_scene_calls;
        return nullptr;
    }

    declining_host_record& record_;
    ask_outcome outcome_;
};

}  // namespace

host_scene* make_declining_scene(declining_host_record& record, ask_outcome outcome) {
    return new declining_scene(record, outcome);
}

void destroy_declining_scene(host_scene* scene) {
    // Deleting through the concrete type runs its destructor whatever host_scene declares, so the
    // pointer must come from make_declining_scene.
    delete static_cast<declining_scene*>(scene);
}
