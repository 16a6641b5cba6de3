/*
 * Checks the conversion on two-byte characters, plain ASCII and an invalid byte.
 */
#include "host/shift_jis.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(shift_jis, converts_the_dialog_texts_and_marks_bad_bytes) {
    EXPECT_EQ(shift_jis_to_utf8("\x89\xa1\x95\xaa\x8a\x84"), "横分割");
    EXPECT_EQ(shift_jis_to_utf8("\x8e\xe8\x96\x40/\x95\xbd\x8d\x73\x96\x40"), "手法/平行法");
    EXPECT_EQ(shift_jis_to_utf8("ab"), "ab");
    // The literal is split because \xffb would be read as one hex escape.
    EXPECT_EQ(shift_jis_to_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace host
