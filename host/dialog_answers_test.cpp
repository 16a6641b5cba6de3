/*
 * Runs the responders on one sample dialog, first with ready-made answers and then with typed text
 * fed through memory streams. The checks cover the values left in the items, the prompts shown,
 * and whether the dialog was confirmed.
 */
#include "host/dialog_answers.h"
#include "host/host_error.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// The tests reach items by index: 0 is the number, 2 the flag, 3 the choice and 4 the angle, with
// group markers at 1 and 5. The escaped titles are Shift-JIS bytes, as the host receives them.
dialog_content sample_dialog() {
    dialog_content dialog;
    dialog.title = "Gyrolume";
    dialog.items = {{host_item_int, "\x89\xa1\x95\xaa\x8a\x84", 0, "\x83\x74\x83\x8c\x81\x5b\x83\x80"},
                    {host_item_group_begin, "group", 6, ""},
                    {host_item_bool, "flag", 5, ""},
                    {host_item_choice, "\x8e\xe8\x96\x40/\x95\xbd\x8d\x73\x96\x40/\x8c\xf0\x8d\xb7\x96\x40", 3, ""},
                    {host_item_float, "angle", 4, ""},
                    {host_item_group_end, "group", 7, ""}};
    dialog.items[0].int_value = 24;
    dialog.items[4].float_value = 4;
    return dialog;
}

TEST(dialog_answers, set_each_item_by_kind_and_title) {
    dialog_content dialog = sample_dialog();
    ASSERT_TRUE(answer_with({{host_item_int, "\x89\xa1\x95\xaa\x8a\x84", "36"},
                             {host_item_bool, "flag", "on"},
                             {host_item_choice, dialog.items[3].title, "1"},
                             {host_item_float, "angle", "2.5"}})(dialog));
    EXPECT_EQ(dialog.items[0].int_value, 36);
    EXPECT_TRUE(dialog.items[2].bool_value);
    EXPECT_EQ(dialog.items[3].selection, 1);
    EXPECT_EQ(dialog.items[4].float_value, 2.5f);
}

TEST(dialog_answers, refuse_answers_that_fit_no_item) {
    const std::vector<std::vector<dialog_answer>> bad = {
        {{host_item_int, "missing", "1"}},
        {{host_item_bool, "\x89\xa1\x95\xaa\x8a\x84", "on"}},  // right title, wrong kind
        {{host_item_int, "\x89\xa1\x95\xaa\x8a\x84", "12x"}},
        {{host_item_int, "\x89\xa1\x95\xaa\x8a\x84", "99999999999"}},
        {{host_item_choice, sample_dialog().items[3].title, "2"}},  // two choices: 0 and 1
        {{host_item_float, "angle", "nan"}},
    };
    for (const auto& answers : bad) {
        // A fresh dialog for each case, so nothing set by one can affect the next.
        dialog_content dialog = sample_dialog();
        EXPECT_THROW(apply_answers(dialog, answers), host_error) << answers[0].value;
    }
}

std::string ask(const std::string& typed, dialog_content& dialog, bool& confirmed) {
    std::FILE* in = fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    confirmed = ask_on_terminal(in, out, {{host_item_bool, "flag", "on"}})(dialog);
    std::fclose(in);
    // open_memstream brings buffer and size up to date only on a flush or close, so out is closed
    // before the text is copied. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string shown(buffer, size);
    std::free(buffer);
    return shown;
}

TEST(dialog_answers, ask_item_by_item_in_utf8_keeping_defaults_on_empty_lines) {
    dialog_content dialog = sample_dialog();
    bool confirmed = false;
    // Group markers use up no line: 12 goes to the number, the blank line keeps the flag, 1 picks
    // the second choice, "wrong" is refused and the angle asked again, 7.5 is taken, and y
    // confirms.
    std::string shown = ask("12\n\n1\nwrong\n7.5\ny\n", dialog, confirmed);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.items[0].int_value, 12);
    EXPECT_TRUE(dialog.items[2].bool_value);  // the default given, kept
    EXPECT_EQ(dialog.items[3].selection, 1);
    EXPECT_EQ(dialog.items[4].float_value, 7.5f);
    // The brackets hold the value before the typed 12 replaced it.
    EXPECT_NE(shown.find("横分割 フレーム [24]: "), std::string::npos);
    EXPECT_NE(shown.find("  手法 (0 平行法, 1 交差法) [0]: "), std::string::npos);
    EXPECT_NE(shown.find("\"wrong\" is not a value"), std::string::npos);
}

TEST(dialog_answers, end_of_input_declines) {
    dialog_content dialog = sample_dialog();
    // Starts as true, so the check proves that the responder declined when input ran out at the
    // flag.
    bool confirmed = true;
    ask("12\n", dialog, confirmed);
    EXPECT_FALSE(confirmed);
}

}  // namespace
}  // namespace host
