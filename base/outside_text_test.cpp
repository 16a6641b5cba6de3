/*
 * Runs one table of byte strings through both writers and compares the results with the exact text
 * expected for a terminal and for JSON. The table feeds a parameterised test, so a new row is a
 * new test case; within_html stays at its default.
 */
#include "base/outside_text.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// name becomes part of the gtest test name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct text_case {
    const char* name;
    std::string bytes;
    std::string for_terminal;
    std::string for_json;  // without the quotes
};

// gtest finds this through the argument's namespace and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const text_case& c, std::ostream* out) { *out << c.name; }

class outside_text : public ::testing::TestWithParam<text_case> {};

TEST_P(outside_text, reaches_a_terminal_as_text_and_json_as_valid_utf8) {
    EXPECT_EQ(terminal_safe(GetParam().bytes), GetParam().for_terminal);
    EXPECT_EQ(json_string(GetParam().bytes), "\"" + GetParam().for_json + "\"");
}

// Literals are split where a hex escape would swallow the characters after it, as in \x9b before
// 2J. The zero_byte row gives its length because a plain literal would end at the 0.
const text_case text_cases[] = {
    {"plain", "chair body", "chair body", "chair body"},
    {"utf8_kept", "T\xc3\xa4 schen \xe6\xa4\x85\xe5\xad\x90 \xf0\x9f\xaa\x91", "T\xc3\xa4 schen \xe6\xa4\x85\xe5\xad\x90 \xf0\x9f\xaa\x91",
     "T\xc3\xa4 schen \xe6\xa4\x85\xe5\xad\x90 \xf0\x9f\xaa\x91"},
    // A title-setting OSC and a screen-clearing CSI, as a hostile file would carry them.
    {"escape_sequences", "\x1b]0;owned\x07red\x1b[2J", "\\x1b]0;owned\\x07red\\x1b[2J", "\\u001b]0;owned\\u0007red\\u001b[2J"},
    {"line_breaks_and_delete", "a\nb\rc\x7f", "a\\x0ab\\x0dc\\x7f", "a\\u000ab\\u000dc\\u007f"},
    {"c1_control_as_utf8", "x\xc2\x9b" "31m", "x\\xc2\\x9b31m", "x\xc2\x9b" "31m"},
    {"latin1_byte", "caf\xe9", "caf\\xe9", "caf\xef\xbf\xbd"},
    {"bare_8bit_csi", "\x9b" "2J", "\\x9b2J", "\xef\xbf\xbd" "2J"},
    {"truncated_sequence", "ab\xe6\xa4", "ab\\xe6\\xa4", "ab\xef\xbf\xbd\xef\xbf\xbd"},
    {"overlong_slash", "\xc0\xaf", "\\xc0\\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"beyond_unicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"quotes_and_backslashes", "a\"b\\c", "a\"b\\\\c", "a\\\"b\\\\c"},
    {"zero_byte", std::string("a\0b", 3), "a\\x00b", "a\\u0000b"},
};

INSTANTIATE_TEST_SUITE_P(cases, outside_text, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace base
