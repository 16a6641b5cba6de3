// A host program that loads the module by its exports, runs its command on the default scene
// through the stand-in host (real rendering, a real movie output), shows a progress window
// and plays the user at the save dialog and at that window. Built natively and for Windows
// from the same source, so the two captures of one grid can be compared. It prints what
// happened, one fact a line, for the test scripts to check:
//
//   capture_host MODULE OUTPUT ACTION ROWS COLUMNS [--cancel-at VIEW] [--remove-output-folder] [--jpeg]
//                [--stereo] [--light-follows]
//
// ACTION at the save dialog: save, keep (decline to replace the file, then cancel) or cancel.
// --cancel-at: the user presses the progress window's Cancel while that view (from 1) renders.
// --jpeg: Photo-JPEG frames instead of PNG.
// --stereo, --light-follows: the dialog's stereo pairs (parallel viewing) and moving light.
// --remove-output-folder: the output's folder goes away after the first frame, so that the
// conversion fails.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boundary/dialog_texts.h"
#include "boundary/plugin_interface.h"
#include "host/default_scene.h"
#include "host/dialog_answers.h"
#include "host/render/framing.h"
#include "host/movie_output/movie_file_output.h"
#include "host/shift_jis.h"
#include "host/stand_in_host.h"
#include "tests/capture_host/progress_window.h"
#include "tests/capture_host/user_at_save_dialog.h"
#include "tests/module_host/module_exports.h"
#include "win32/windows_api.h"

namespace fs = std::filesystem;

namespace {

struct options {
    std::string module, output;
    save_dialog_action action = save_dialog_action::save;
    int rows = 0, columns = 0;
    int cancel_at = 0;  // 0: never
    bool remove_output_folder = false;
    bool jpeg = false;
    bool stereo = false, light_follows = false;
};

bool parse(int argc, char** argv, options& o) {
    if (argc < 6) return false;
    o.module = argv[1];
    o.output = argv[2];
    const std::string action = argv[3];
    if (action == "save") o.action = save_dialog_action::save;
    else if (action == "keep") o.action = save_dialog_action::keep_existing;
    else if (action == "cancel") o.action = save_dialog_action::cancel;
    else return false;
    o.rows = std::atoi(argv[4]);
    o.columns = std::atoi(argv[5]);
    for (int i = 6; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--cancel-at" && i + 1 < argc) o.cancel_at = std::atoi(argv[++i]);
        else if (flag == "--remove-output-folder") o.remove_output_folder = true;
        else if (flag == "--jpeg") o.jpeg = true;
        else if (flag == "--stereo") o.stereo = true;
        else if (flag == "--light-follows") o.light_follows = true;
        else return false;
    }
    return o.rows > 0 && o.columns > 0;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().string());
    return names;
}

// The titles in the order the window bore them, each estimate checked against the clock and
// shown as "*": it depends on how many whole seconds have passed, which differs between runs.
class title_log {
public:
    explicit title_log(std::time_t start) : start_(start) {}
    void record(const std::string& title) {
        const std::string shown = checked(title);
        if (titles_.empty() || titles_.back() != shown) titles_.push_back(shown);
    }
    const std::vector<std::string>& titles() const { return titles_; }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    // The title with its estimate as "*", once the estimate is found to fit the clock.
    std::string checked(const std::string& title) {
        int done = 0, total = 0, remaining = 0;
        char tail = 0;
        if (std::sscanf(title.c_str(), "progress  %d/%d (remain %d sec%c", &done, &total, &remaining, &tail) != 4 ||
            tail != ')')
            return title;
        // Every title was set before now, and the module's clock started after start_.
        const double elapsed_bound = std::difftime(std::time(nullptr), start_);
        bool explained = false;
        for (int seconds = 0; seconds <= elapsed_bound && !explained; ++seconds)
            explained = int(double(seconds) / done * (double(total) - done)) == remaining;
        if (!explained) failures_.push_back("the estimate in \"" + title + "\" fits no time since the start");
        return title.substr(0, title.find("(remain ")) + "(remain * sec)";
    }

    std::time_t start_;
    std::vector<std::string> titles_;
    std::vector<std::string> failures_;
};

// The host's progress display, as a bar in the progress window.
class bar_in_window : public host::progress_display {
public:
    explicit bar_in_window(progress_window& window) : window_(window) {}
    void set_range(std::int32_t minimum, std::int32_t maximum) override { window_.set_range(minimum, maximum); }
    void set_position(std::int32_t position) override { window_.set_position(position); }
    void show(std::int32_t position, const std::string&) override { window_.set_position(position); }
    void finish() override {}

private:
    progress_window& window_;
};

const char* yes_no(bool value) { return value ? "yes" : "no"; }

}  // namespace

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: capture_host MODULE OUTPUT save|keep|cancel ROWS COLUMNS [--cancel-at VIEW] "
                     "[--remove-output-folder] [--jpeg] [--stereo] [--light-follows]\n");
        return 2;
    }
    module_exports exports;
    std::string error;
    if (!load_module(o.module.c_str(), exports, error)) {
        std::fprintf(stderr, "%s: %s\n", o.module.c_str(), error.c_str());
        return 1;
    }

    char temp_folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp_folder);
    const fs::path output(o.output);
    const bool output_existed = fs::exists(output);
    const std::string output_before = output_existed ? file_bytes(output) : "";
    // The folders where a run may leave files, with what they held before it.
    const std::vector<std::pair<fs::path, std::set<std::string>>> watched = {
        {temp_folder, entries(temp_folder)}, {output.parent_path(), entries(output.parent_path())}};

    const host_image_size size{64, 48};
    std::shared_ptr<host::triangle_mesh> scene = host::make_default_scene();
    host::host_setup setup;
    setup.preset_cameras = {host::front_camera(host::bound(*scene), 35.0f, size)};
    setup.image_size = size;
    host::movie_output_settings movie;
    // PNG is lossless, so that frames compare exactly.
    movie.encoding.codec = o.jpeg ? host::frame_codec::jpeg : host::frame_codec::png;
    const host::movie_sink_factory open_movie = host::movie_file_output(movie);
    std::string temporary_movie;
    int frames = 0;
    setup.open_movie = [&](const std::string& path, std::int32_t width, std::int32_t height) {
        temporary_movie = path;
        return open_movie(path, width, height);
    };
    setup.on_frame = [&](const host::image_buffer&) {
        std::error_code ignored;
        if (++frames == 1 && o.remove_output_folder) fs::remove(output.parent_path(), ignored);
    };
    setup.answer_dialog = host::answer_with({{host_item_int, divisions_across, std::to_string(o.columns)},
                                             {host_item_int, divisions_down, std::to_string(o.rows)},
                                             {host_item_bool, stereoscopic, o.stereo ? "on" : "off"},
                                             {host_item_bool, light_moves, o.light_follows ? "on" : "off"}});

    std::unique_ptr<progress_window> window;
    title_log titles(std::time(nullptr));
    int steps = 0;
    setup.windows.create = [&](const std::string& title) {
        window = std::make_unique<progress_window>(title);
        titles.record(window->title());
        return window->handle();
    };
    std::string final_bar = "none";
    // The host makes the window, then the display in it.
    setup.make_progress_display = [&] { return std::make_unique<bar_in_window>(*window); };
    setup.windows.destroy = [&](void*) {
        titles.record(window->title());
        final_bar = window->bar();
        window.reset();
    };
    setup.windows.text = [&](void*) { return window->title(); };
    // Polled at every progress step, before the module retitles the window for that view.
    setup.cancel_requested = [&] {
        if (!window) return false;
        titles.record(window->title());
        if (++steps == o.cancel_at) window->press_cancel();
        return window->cancelled();
    };

    std::string run_failure;
    save_dialog_visit visit;
    {
        user_at_save_dialog user(o.action, o.output);
        host::stand_in_host host(setup);
        host.add_mesh("default scene", scene);
        plugin_interface* component = nullptr;
        exports.create_interface(&plugin_interface_id, 0, &component, 0, 0);
        if (!component) {
            std::fprintf(stderr, "%s: the module made no component\n", o.module.c_str());
            return 1;
        }
        try {
            component->run(0, host.scene(), 0);
        } catch (const std::exception& failure) {
            run_failure = failure.what();
        } catch (...) {
            run_failure = "an exception of an unknown kind";
        }
        component->Release();
        visit = user.visit();
    }

    const bool temporary_kept = !temporary_movie.empty() && fs::exists(temporary_movie);
    std::vector<std::string> new_files;
    for (const auto& [folder, before] : watched)
        for (const std::string& name : entries(folder))
            if (!before.count(name) && fs::path(name) != output && name != temporary_movie) new_files.push_back(name);
    const char* menu_name = exports.get_name(&plugin_interface_id, 0, nullptr, 0);
    std::printf("command: %s\n", exports.get_text_encoding(0, 0) == 932 && menu_name
                                      ? host::shift_jis_to_utf8(menu_name).c_str()
                                      : "(none)");
    std::printf("temporary folder: %s\n", temp_folder);
    std::printf("temporary movie: %s\n", temporary_movie.empty() ? "none" : temporary_movie.c_str());
    std::printf("temporary movie kept: %s\n", yes_no(temporary_kept));
    std::printf("dialog shown: %s\n", yes_no(visit.dialog_shown));
    std::printf("asked to replace: %s\n", yes_no(visit.asked_to_replace));
    std::printf("frames: %d\n", frames);
    std::printf("progress bar at the end: %s\n", final_bar.c_str());
    std::printf("output: %s\n", !fs::exists(output)                                   ? "absent"
                                : output_existed && file_bytes(output) == output_before ? "unchanged"
                                                                                         : "written");
    for (const std::string& name : new_files) std::printf("new file: %s\n", name.c_str());
    for (const std::string& title : titles.titles()) std::printf("title: %s\n", title.c_str());

    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "capture_host: %s\n", what.c_str());
        ++failures;
    };
    if (!visit.failure.empty()) fail("at the save dialog: " + visit.failure);
    if (!run_failure.empty()) fail("the run threw: " + run_failure);
    for (const std::string& failure : titles.failures()) fail(failure);
    return failures ? 1 : 0;
}
