#pragma once
// What every capture test starts from: a recording host, a temporary folder of its own as
// TMPDIR, an output folder, a user who confirms the dialog and picks "orbit.mov", and a
// writer double that says the object movie was written.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "capture/capture_run.h"
#include "capture/command.h"
#include "tests/recording_host/recording_host.h"
#include "tests/recording_host/writer_double.h"
#include "tests/support/stand_in_test_folder.h"
#include "win32/stand_in_control.h"

// The code page 932 bytes of a UTF-8 text, converted by the C library.
inline std::string shift_jis(const std::string& utf8) {
    iconv_t convert = iconv_open("CP932", "UTF-8");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size(), to_left = out.size();
    const bool converted = iconv(convert, &from, &from_left, &to, &to_left) != std::size_t(-1);
    iconv_close(convert);
    EXPECT_TRUE(converted) << utf8;
    out.resize(out.size() - to_left);
    return out;
}

inline std::string file_content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

inline std::size_t first_call_index(const recording::scene_model& model, const std::string& name) {
    for (std::size_t i = 0; i < model.calls.size(); ++i)
        if (model.calls[i].name == name) return i;
    return model.calls.size();
}

// Names of the calls after the first one named after, in order.
inline std::vector<std::string> calls_after(const recording::scene_model& model, const std::string& after) {
    std::vector<std::string> names;
    bool seen = false;
    for (const recording::host_call& call : model.calls) {
        if (seen) names.push_back(call.name);
        if (call.name == after) seen = true;
    }
    return names;
}

// Dialog item ids, as the dialog numbers them.
enum item_id : std::int32_t {
    columns_id = 0,
    rows_id = 1,
    upper_hemisphere_id = 2,
    method_id = 3,
    parallax_id = 4,
    stereo_id = 5,
    light_follows_id = 8,
};

class capture_test : public ::testing::Test {
public:
    capture_test() {
        if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
        set_tmpdir(temp.path().string());
        writer_double::reset();
        choose(output.file("orbit.mov"));
    }
    ~capture_test() override {
        if (old_tmpdir_) setenv("TMPDIR", old_tmpdir_->c_str(), 1); else unsetenv("TMPDIR");
        win32_stand_in::set_save_dialog_handler(nullptr);
        win32_stand_in::set_temp_path_failure(false);
    }

    void set_tmpdir(const std::string& folder) { setenv("TMPDIR", folder.c_str(), 1); }

    // Runs the command as the component does, with the writer double; a run that gets past
    // the dialogs is kept in capture.
    void run_command(host_scene* scene) {
        if (std::optional<capture::capture_run> ended = capture::run_capture_command(scene, writer_double::write))
            capture = *ended;
    }

    // The user at the save dialog types path (and agrees to replace an existing file).
    void choose(const std::string& path) {
        win32_stand_in::set_save_dialog_handler([this, path](const win32_stand_in::save_dialog_request& request) {
            ++save_dialogs;
            last_request = request;
            return win32_stand_in::save_dialog_answer{win32_stand_in::save_dialog_answer::outcome::chosen, path, true};
        });
    }
    void cancel_save_dialog() {
        win32_stand_in::set_save_dialog_handler([this](const win32_stand_in::save_dialog_request&) {
            ++save_dialogs;
            return win32_stand_in::save_dialog_answer{};
        });
    }

    void answer(std::int32_t rows, std::int32_t columns, bool upper_hemisphere = false) {
        host.answers.ints[rows_id] = rows;
        host.answers.ints[columns_id] = columns;
        host.answers.bools[upper_hemisphere_id] = upper_hemisphere;
    }
    void answer_stereo(std::int32_t method, float parallax = 4) {
        host.answers.bools[stereo_id] = true;
        host.answers.ints[method_id] = method;
        host.answers.floats[parallax_id] = parallax;
    }

    std::size_t index_of(const std::string& name) const { return first_call_index(host, name); }
    std::size_t count_of(const std::string& name) const { return host.calls_named(name).size(); }

    // The run the steps of a test share, as the command hands it to them.
    capture::capture_run capture;
    stand_in_test_folder temp;
    stand_in_test_folder output;
    recording::scene_model host;
    int save_dialogs = 0;
    win32_stand_in::save_dialog_request last_request;

private:
    std::optional<std::string> old_tmpdir_;
};
