/*
 * Plays the user at the save dialog through a handler and checks what GetSaveFileNameA writes
 * back: path, title, offsets and error code. A test installs a handler, shows a dialog built over
 * its own buffers, then reads those buffers and CommDlgExtendedError. The handler is shared by the
 * whole process and is cleared after each test, but the folder of the last chosen file is
 * remembered from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/stand_in_test_folder.h"
#include "win32/stand_in_control.h"

using namespace win32_stand_in;

namespace {

// The NUL written at the end closes the pattern, and the one the compiler adds to the literal is
// the empty text that ends the list. That makes one pair.
const char filter[] = "QTVR Object file\0*.mov\0";

// A dialog set up as the capture command sets it up, over buffers of the given sizes.
struct save_dialog {
    // Both vectors start zero-filled, so the dialog sees an empty initial file name. The structure
    // points into them, so a copied save_dialog would still write to the buffers of the one it was
    // copied from.
    std::vector<char> file;
    std::vector<char> title;
    OPENFILENAMEA dialog{};

    explicit save_dialog(DWORD file_size = 260, DWORD title_size = 260) : file(file_size), title(title_size) {
        dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        dialog.lpstrFilter = filter;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = file_size;
        dialog.lpstrFileTitle = title.data();
        dialog.nMaxFileTitle = title_size;
        dialog.Flags = OFN_OVERWRITEPROMPT;
        dialog.lpstrDefExt = "mov";
    }
    BOOL show() { return GetSaveFileNameA(&dialog); }
};

void answer_with(const std::string& path, bool replace = false) {
    // Captures by value, because the handler is called after answer_with has returned and its
    // parameters are gone.
    set_save_dialog_handler([=](const save_dialog_request&) {
        return save_dialog_answer{save_dialog_answer::outcome::chosen, path, replace};
    });
}

class save_dialog_test : public ::testing::Test {
protected:
    // Several handlers refer to local variables of their test, so none may stay installed for the
    // next one.
    void TearDown() override { set_save_dialog_handler(nullptr); }
    stand_in_test_folder folder;
};

}  // namespace

TEST_F(save_dialog_test, shows_what_the_structure_asks_for) {
    save_dialog_request seen;
    set_save_dialog_handler([&](const save_dialog_request& request) {
        seen = request;
        // A default answer is a cancel, which returns FALSE with error code 0. The code is what
        // tells a cancel from a failure.
        return save_dialog_answer{};
    });
    save_dialog dialog;
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(seen.filter_description, "QTVR Object file");
    EXPECT_EQ(seen.filter_pattern, "*.mov");
    EXPECT_EQ(seen.filter_count, 1);
    EXPECT_EQ(seen.default_extension, "mov");
    EXPECT_TRUE(seen.overwrite_prompt);
    EXPECT_EQ(seen.struct_size, OPENFILENAME_SIZE_VERSION_400A);
    EXPECT_EQ(seen.file_buffer_size, 260u);
    EXPECT_EQ(seen.file_title_buffer_size, 260u);
    EXPECT_EQ(seen.initial_file, "");
}

struct chosen_case {
    const char* name;
    const char* typed;  // inside the test folder
    const char* path;   // expected, inside the test folder
    const char* title;
    // The extension starts one past the dot: in "orbit.mov" the dot is at 5, so the offset is 6.
    int extension_offset;  // from the start of the title
};

TEST_F(save_dialog_test, a_chosen_file_fills_path_title_and_offsets) {
    // In the last case the search for a dot starts at the file name, so the one in "sub.dir" does
    // not stop the default extension from being added.
    const chosen_case cases[] = {
        {"with extension", "orbit.mov", "orbit.mov", "orbit.mov", 6},
        {"default extension added", "orbit", "orbit.mov", "orbit.mov", 6},
        {"other extension kept", "orbit.qt", "orbit.qt", "orbit.qt", 6},
        {"dot in the folder only", "sub.dir/orbit", "sub.dir/orbit.mov", "orbit.mov", 6},
    };
    for (const chosen_case& c : cases) {
        SCOPED_TRACE(c.name);
        answer_with(folder.file(c.typed));
        save_dialog dialog;
        ASSERT_TRUE(dialog.show());
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        const std::string path = folder.file(c.path);
        EXPECT_EQ(std::string(dialog.file.data()), path);
        EXPECT_STREQ(dialog.title.data(), c.title);
        // The path ends with the title, so the difference of their lengths is where the name
        // starts.
        EXPECT_EQ(dialog.dialog.nFileOffset, path.size() - std::strlen(c.title));
        EXPECT_EQ(dialog.dialog.nFileExtension, dialog.dialog.nFileOffset + c.extension_offset);
    }
}

TEST_F(save_dialog_test, a_relative_name_is_made_absolute) {
    // The folder used depends on whether an earlier test has chosen a file, so only the leading
    // slash and the title are checked.
    answer_with("relative-orbit");
    save_dialog dialog;
    ASSERT_TRUE(dialog.show());
    EXPECT_EQ(dialog.file[0], '/');
    EXPECT_STREQ(dialog.title.data(), "relative-orbit.mov");
}

TEST_F(save_dialog_test, a_relative_name_goes_to_the_folder_of_the_file_chosen_last) {
    // A successful choice is what records the folder; the second dialog then starts there.
    answer_with(folder.file("first.mov"));
    save_dialog first;
    ASSERT_TRUE(first.show());
    save_dialog_request seen;
    set_save_dialog_handler([&](const save_dialog_request& request) {
        seen = request;
        return save_dialog_answer{save_dialog_answer::outcome::chosen, "second", false};
    });
    save_dialog second;
    ASSERT_TRUE(second.show());
    EXPECT_EQ(seen.starting_folder, folder.path().string() + "/");
    EXPECT_EQ(std::string(second.file.data()), folder.file("second.mov"));
}

TEST_F(save_dialog_test, an_existing_file_is_chosen_only_when_the_user_agrees_to_replace_it) {
    folder.write("taken.mov", "x");
    folder.write("other.mov", "x");
    // Declining brings the user back to the dialog, who then cancels, or picks another file.
    for (bool then_cancel : {true, false}) {
        // Declared inside the loop so that each pass counts its showings from one.
        std::vector<std::string> declined_before;
        set_save_dialog_handler([&](const save_dialog_request& request) {
            // Recorded before the size is tested, so size 1 means the first showing. That one sees
            // an empty text and answers "taken", which becomes "taken.mov", exists and is
            // declined; the second showing then sees that full path.
            declined_before.push_back(request.declined_replacing);
            if (declined_before.size() == 1) return save_dialog_answer{save_dialog_answer::outcome::chosen, folder.file("taken"), false};
            if (then_cancel) return save_dialog_answer{};
            return save_dialog_answer{save_dialog_answer::outcome::chosen, folder.file("other"), true};
        });
        save_dialog declined;
        EXPECT_EQ(declined.show(), then_cancel ? FALSE : TRUE);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // A cancel writes nothing, so the buffer is still empty.
        EXPECT_EQ(std::string(declined.file.data()), then_cancel ? "" : folder.file("other.mov"));
        EXPECT_EQ(declined_before, (std::vector<std::string>{"", folder.file("taken.mov")}));
    }

    answer_with(folder.file("taken"), true);
    save_dialog agreed;
    EXPECT_TRUE(agreed.show());

    answer_with(folder.file("taken"), false);
    save_dialog unprompted;
    // Without OFN_OVERWRITEPROMPT the existing file is accepted at once, although the answer
    // declines to replace it.
    unprompted.dialog.Flags = 0;
    EXPECT_TRUE(unprompted.show());
}

TEST_F(save_dialog_test, a_path_longer_than_the_buffer_fails_and_leaves_the_size_needed) {
    const std::string typed = "/" + std::string(297, 'a') + ".mov";  // 303 bytes with the NUL
    answer_with(typed);
    save_dialog dialog;
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The size is stored low byte first: 303 is 47 + 1 * 256. The casts keep a byte above 127 from
    // turning negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(dialog.file[0]) | static_cast<unsigned char>(dialog.file[1]) << 8, 303);
    EXPECT_NE(dialog.file[0], '\0');  // the buffer is not empty
    // The title is written only once both path and title are known to fit.
    EXPECT_EQ(dialog.title[0], '\0');
}

TEST_F(save_dialog_test, a_title_longer_than_its_buffer_fails) {
    answer_with(folder.file("long-title.mov"));
    // "long-title.mov" needs 15 bytes with its NUL, and the title buffer has 8.
    save_dialog dialog(260, 8);
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(save_dialog_test, bad_structures_fail_before_the_user_sees_anything) {
    bool shown = false;
    // The flag shows whether the handler ran at all; the structure is checked before the handler
    // is called.
    set_save_dialog_handler([&](const save_dialog_request&) {
        shown = true;
        return save_dialog_answer{};
    });
    save_dialog wrong_size;
    wrong_size.dialog.lStructSize = 12;
    EXPECT_FALSE(wrong_size.show());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    save_dialog no_buffer;
    no_buffer.dialog.lpstrFile = nullptr;
    EXPECT_FALSE(no_buffer.show());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    EXPECT_FALSE(shown);
}

TEST_F(save_dialog_test, without_a_handler_every_dialog_is_cancelled) {
    save_dialog dialog;
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(save_dialog_test, a_name_that_is_only_a_folder_is_invalid) {
    // Nothing follows the last slash, and this is refused before the default extension is added,
    // which would otherwise give a file named ".mov".
    answer_with(folder.path().string() + "/");
    save_dialog dialog;
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));
}
