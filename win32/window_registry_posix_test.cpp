/*
 * Tests finding, retitling and destroying windows in a registry shared by the whole process.
 * Windows stay in it until destroyed, so each test removes its own to keep them out of later
 * searches.
 */
#include <gtest/gtest.h>

#include "win32/stand_in_control.h"

using namespace win32_stand_in;

TEST(window_registry, finds_a_window_by_its_exact_title_and_retitles_it) {
    HWND progress = create_window("progress");
    HWND other = create_window("progress 2");
    EXPECT_EQ(FindWindowA(nullptr, "progress"), progress);
    EXPECT_EQ(FindWindowA(nullptr, "Progress"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "progres"), nullptr);

    EXPECT_TRUE(SetWindowTextA(progress, "progress  1/2 (remain 0 sec)"));
    EXPECT_EQ(window_text(progress), "progress  1/2 (remain 0 sec)");
    // The search compares current titles, so the old one no longer matches.
    EXPECT_EQ(FindWindowA(nullptr, "progress"), nullptr);
    EXPECT_EQ(window_text(other), "progress 2");

    destroy_window(progress);
    destroy_window(other);
    // Ids only count up, so the handle of a destroyed window does not come to mean a newer one.
    EXPECT_EQ(window_text(progress), "");
    EXPECT_FALSE(SetWindowTextA(progress, "gone"));
    EXPECT_EQ(FindWindowA(nullptr, "progress 2"), nullptr);
}

TEST(window_registry, the_newest_of_equal_titles_is_found_and_a_class_name_finds_nothing) {
    HWND first = create_window("twin");
    HWND second = create_window("twin");
    EXPECT_NE(first, second);
    // The search runs from the highest id down, so the first twin is found only once the second is
    // gone.
    EXPECT_EQ(FindWindowA(nullptr, "twin"), second);
    EXPECT_EQ(FindWindowA("SomeClass", "twin"), nullptr);
    destroy_window(second);
    EXPECT_EQ(FindWindowA(nullptr, "twin"), first);
    destroy_window(first);
}

TEST(window_registry, no_window_handle_is_null_and_null_is_no_window) {
    HWND window = create_window("");
    // Ids start at 1, which keeps 0 free to mean no window.
    EXPECT_NE(window, nullptr);
    EXPECT_FALSE(SetWindowTextA(nullptr, "x"));
    destroy_window(window);
}
