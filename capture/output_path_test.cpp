#include "capture/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "capture/command.h"
#include "capture/module_instance.h"
#include "tests/recording_host/capture_fixture.h"

namespace capture {

namespace {

// Both buffers start with text in them, so an empty result must come from the call and not from
// zeroed memory.
class output_path_test : public capture_test {
public:
    void ask() { ask_output_path(output_path, temp_movie_path); }
    char output_path[path_buffer_size] = "stale output";
    char temp_movie_path[path_buffer_size] = "stale temporary";
};

}  // namespace

TEST_F(output_path_test, the_save_dialog_offers_one_filter_with_the_overwrite_prompt) {
    module_instance = reinterpret_cast<HINSTANCE>(0x1000);
    ask();
    module_instance = nullptr;
    EXPECT_EQ(last_request.filter_description, "QTVR Object file");
    EXPECT_EQ(last_request.filter_pattern, "*.mov");
    EXPECT_EQ(last_request.filter_count, 1);
    EXPECT_EQ(last_request.default_extension, "mov");
    EXPECT_EQ(last_request.flags, static_cast<std::uint32_t>(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(last_request.struct_size, OPENFILENAME_SIZE_VERSION_400A);
    EXPECT_EQ(last_request.file_buffer_size, 260u);
    EXPECT_EQ(last_request.file_title_buffer_size, 260u);
    // The buffer held "stale output" before the call. It has to be emptied first, because the
    // dialog reads lpstrFile as the name to propose.
    EXPECT_EQ(last_request.initial_file, "");
    EXPECT_EQ(last_request.owner, nullptr);
    EXPECT_EQ(last_request.instance, reinterpret_cast<HINSTANCE>(0x1000));
}

TEST_F(output_path_test, the_temporary_movie_bears_the_chosen_name_in_the_temporary_folder) {
    // "orbit" is typed without an extension and gets the default one; "turn.table.qt" already has
    // one and keeps it. The temporary name then repeats the dialog's title unchanged.
    struct name_case {
        const char* typed;
        const char* file;
    } cases[] = {{"orbit.mov", "orbit.mov"}, {"orbit", "orbit.mov"}, {"turn.table.qt", "turn.table.qt"}};
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.typed);
        choose(output.file(c.typed));
        ask();
        EXPECT_EQ(std::string(output_path), output.file(c.file));
        EXPECT_EQ(std::string(temp_movie_path), temp.file(c.file));
        // Claimed for the run: an empty file of its own.
        EXPECT_EQ(file_content(temp_movie_path), "");
        // The claim must go before the next case: "orbit" also becomes orbit.mov, and with that
        // name still taken the call would return orbit-1.mov.
        std::filesystem::remove(temp_movie_path);
    }
}

TEST_F(output_path_test, a_file_of_the_same_name_in_the_temporary_folder_is_never_touched) {
    // Creating a new file fails for numbers 0 and 1, orbit.mov and orbit-1.mov, so the first free
    // name is number 2.
    temp.write("orbit.mov", "someone else's movie");
    temp.write("orbit-1.mov", "another");
    answer(1, 2);
    run_command(host.scene());
    EXPECT_EQ(host.movie_paths, std::vector<std::string>{temp.file("orbit-2.mov")});
    ASSERT_EQ(writer_double::calls.size(), 1u);
    EXPECT_EQ(writer_double::calls[0].temporary_path, temp.file("orbit-2.mov"));
    EXPECT_EQ(file_content(temp.file("orbit.mov")), "someone else's movie");
    EXPECT_EQ(file_content(temp.file("orbit-1.mov")), "another");
    EXPECT_FALSE(file_exists(temp.file("orbit-2.mov")));
}

TEST_F(output_path_test, an_output_inside_the_temporary_folder_is_not_the_temporary_movie) {
    // The temporary folder is the output's own folder, so number 0 names the output itself. If the
    // output is new, the claim creates it, same_file recognises it and it is deleted again; if it
    // exists, creation fails and its content stays. Either way the result is number 1.
    struct inside_case {
        const char* name;
        bool output_exists;
        bool through_a_link;  // the temporary folder spelled another way
    } cases[] = {{"new output", false, false}, {"existing output", true, false}, {"through a link", false, true}};
    int number = 0;
    for (const inside_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = temp.path() / ("case" + std::to_string(++number));
        std::filesystem::create_directory(folder);
        std::filesystem::create_symlink(folder, folder / "link");
        const std::string output_file = (folder / "orbit.mov").string();
        // Through the link the two paths differ as text but name one file, so comparing strings
        // would miss the match.
        set_tmpdir(c.through_a_link ? (folder / "link").string() : folder.string());
        if (c.output_exists) std::ofstream(output_file) << "the user's old movie";
        choose(output_file);
        ask();
        EXPECT_EQ(std::string(output_path), output_file);
        const std::filesystem::path expected = c.through_a_link ? folder / "link" / "orbit-1.mov" : folder / "orbit-1.mov";
        EXPECT_EQ(std::string(temp_movie_path), expected.string());
        EXPECT_EQ(file_exists(output_file), c.output_exists);
        if (c.output_exists) {
            EXPECT_EQ(file_content(output_file), "the user's old movie");
        }
    }
}

TEST_F(output_path_test, without_a_valid_temporary_path_the_run_ends_as_after_a_cancel) {
    const std::string long_folder = "/" + std::string(258, 'd');       // with its '/', 260: no room
    const std::string near_full_folder = "/" + std::string(250, 'd');  // 252 with orbit.mov's 9: 261
    struct failure_case {
        const char* name;
        std::function<void(output_path_test&)> arrange;
    } cases[] = {
        {"save dialog cancelled", [](output_path_test& t) { t.cancel_save_dialog(); }},
        {"chosen path longer than its buffer",
         [](output_path_test& t) { t.choose(t.output.file(std::string(300, 'n') + ".mov")); }},
        {"temporary folder failing", [](output_path_test&) { win32_stand_in::set_temp_path_failure(true); }},
        {"temporary folder longer than the buffer", [&](output_path_test& t) { t.set_tmpdir(long_folder); }},
        {"folder and name longer than the buffer", [&](output_path_test& t) { t.set_tmpdir(near_full_folder); }},
        {"temporary folder missing", [](output_path_test& t) { t.set_tmpdir(t.temp.file("missing")); }},
        {"every numbered name taken",
         [](output_path_test& t) {
             // With orbit.mov these make 101 files, one for each number from 0 to 100. They stay
             // on disk, so this case has to come last.
             t.temp.write("orbit.mov", "");
             for (int n = 1; n <= 100; ++n) t.temp.write("orbit-" + std::to_string(n) + ".mov", "");
         }},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(output.file("orbit.mov"));
        c.arrange(*this);
        std::snprintf(output_path, sizeof output_path, "stale output");
        ask();
        EXPECT_EQ(output_path[0], '\0');
        EXPECT_EQ(temp_movie_path[0], '\0');

        // The failure is still in force here, so the whole command meets it too: after asking, it
        // releases the dialog and never reaches the writer.
        recording::scene_model fresh;
        writer_double::reset();
        run_command(fresh.scene());
        EXPECT_EQ(calls_after(fresh, "dialog.ask"), std::vector<std::string>{"dialog.Release"});
        EXPECT_TRUE(writer_double::calls.empty());
        win32_stand_in::set_temp_path_failure(false);
        set_tmpdir(temp.path().string());
    }
    EXPECT_FALSE(file_exists(output.file("orbit.mov")));
}

}  // namespace capture
