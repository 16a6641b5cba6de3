/*
 * Sets a handler that records sound types and checks that each call reaches it unchanged until it
 * is removed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "win32/stand_in_control.h"

TEST(beep, message_beep_calls_the_handler_with_its_sound_type) {
    std::vector<unsigned> heard;
    win32_stand_in::set_beep_handler([&](unsigned type) { heard.push_back(type); });
    EXPECT_TRUE(MessageBeep(MB_OK));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
    // Removed before `heard` goes out of scope, since the handler holds a reference to it.
    win32_stand_in::set_beep_handler(nullptr);
    EXPECT_TRUE(MessageBeep(MB_OK));  // the terminal bell, or nothing off a terminal
    EXPECT_EQ(heard, (std::vector<unsigned>{MB_OK, 0xFFFFFFFFu}));
}
