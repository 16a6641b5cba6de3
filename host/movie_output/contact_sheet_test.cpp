/*
 * Checks the sheet's geometry and pixels in memory, then the file it writes. Sizes and positions
 * are worked out by hand from the gap of 2 pixels, and colours are compared as bytes made by the
 * same conversion the sheet uses. The file tests look at what is left on disk after a success,
 * after a failure, and with a link already lying beside the target.
 */
#include "host/movie_output/contact_sheet.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_error.h"

namespace host {
namespace {

// The byte that a channel of this value is written as.
int byte_of(float value) { return to_rgb8(image_buffer(1, 1, {value, value, value}))[0]; }

TEST(contact_sheet, lays_out_views_by_row_and_column) {
    contact_sheet sheet(2, 3, 40, 30, 20);  // thumbnails 20 x 15
    EXPECT_EQ(sheet.thumbnail_width(), 20);
    EXPECT_EQ(sheet.thumbnail_height(), 15);
    // Red carries the index, so a view in the wrong cell shows up as a wrong value.
    for (int k = 0; k < 5; ++k) sheet.add(k, image_buffer(40, 30, {k / 10.0f, 1, 0}));  // the sixth never comes
    EXPECT_EQ(sheet.width(), 3 * 22 + 2);
    EXPECT_EQ(sheet.height(), 2 * 17 + 2);
    ASSERT_EQ(sheet.page().size(), std::size_t(sheet.width()) * sheet.height() * 3);
    auto channel = [&](int x, int y, int c) {
        return int(sheet.page()[(std::size_t(y) * sheet.width() + x) * 3 + c]);
    };
    for (int k = 0; k < 6; ++k) {
        // The middle of cell k: for k = 4, column 1 and row 1, that is x = 2 + 22 + 10 = 34 and y
        // = 2 + 17 + 7 = 26.
        int x = 2 + (k % 3) * 22 + 10, y = 2 + (k / 3) * 17 + 7;
        if (k < 5) {
            EXPECT_EQ(channel(x, y, 0), byte_of(k / 10.0f)) << k;
            EXPECT_EQ(channel(x, y, 1), byte_of(1)) << k;
        } else {
            EXPECT_EQ(channel(x, y, 1), byte_of(0.05f));
        }
    }
    EXPECT_EQ(channel(1, 1, 2), byte_of(0.06f)) << "the gaps are dark";
}

TEST(contact_sheet, stays_within_its_size_for_huge_grids) {
    // The scale starts at 8 and grows to 86, where thumbnails are 14 x 8 and the sheet is 1000 *
    // 16 + 2 = 16,002 wide.
    contact_sheet sheet(1000, 1000, 1280, 720);
    EXPECT_LE(sheet.width(), contact_sheet::max_sheet_side);
    EXPECT_LE(sheet.height(), contact_sheet::max_sheet_side);
}

TEST(contact_sheet, views_past_a_page_cut_off_at_its_largest_are_left_out) {
    // One-pixel thumbnails three pixels apart: 5,461 columns fit of 10,000.
    contact_sheet sheet(1, 10000, 4, 4);
    ASSERT_EQ(sheet.thumbnail_width(), 1);
    ASSERT_EQ(sheet.width(), contact_sheet::max_sheet_side);
    for (int k = 0; k < 10000; ++k) sheet.add(k, image_buffer(4, 4, {1, 1, 1}));
    // Column 5460 starts at 16,382, inside the page of 16,384; the next would start at 16,385 and
    // is skipped.
    const std::size_t last_column = 2 + 5460 * 3;
    EXPECT_EQ(int(sheet.page()[(std::size_t(2) * sheet.width() + last_column) * 3]), byte_of(1));
}

TEST(contact_sheet, writes_a_png_or_nothing) {
    contact_sheet sheet(1, 2, 8, 8);
    sheet.add(0, image_buffer(8, 8, {1, 0, 0}));
    std::string path = ::testing::TempDir() + "sheet_" + std::to_string(getpid()) + ".png";
    sheet.write(path);
    png_image image{};
    // libpng needs the structure zeroed and its version set before the read begins. Only the
    // header is read here, so the image is freed by hand.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(int(image.width), sheet.width());
    png_image_free(&image);
    std::remove(path.c_str());

    std::string bad = ::testing::TempDir() + "no-such-folder/sheet.png";
    EXPECT_THROW(sheet.write(bad), host_error);
    struct stat status;
    EXPECT_NE(stat((bad + ".partial").c_str(), &status), 0);
}

// A link planted where the sheet's partial file once went is never written through.
TEST(contact_sheet, never_writes_through_a_link_planted_at_its_partial_name) {
    contact_sheet sheet(1, 1, 8, 8);
    sheet.add(0, image_buffer(8, 8, {1, 0, 0}));
    const std::string folder = ::testing::TempDir() + "sheet_links_" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    const std::string victim = folder + "/victim", path = folder + "/sheet.png";
    std::FILE* kept = std::fopen(victim.c_str(), "wb");
    std::fputs("keep", kept);
    std::fclose(kept);
    // The link occupies the target's name with ".partial" added, and leads to the 4-byte file.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".partial").c_str()), 0);
    sheet.write(path);
    struct stat status;
    ASSERT_EQ(stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 4);
    // lstat looks at the link itself where stat would follow it, so this shows the link is still
    // there and was not replaced.
    ASSERT_EQ(lstat((path + ".partial").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // A PNG's signature alone is 8 bytes, so a longer file holds more than that.
    EXPECT_GT(status.st_size, 8);
    for (const char* name : {"/victim", "/sheet.png", "/sheet.png.partial"}) unlink((folder + name).c_str());
    // rmdir works only on an empty folder, so a stray temporary file would fail the test.
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "left behind in " << folder;
}

}  // namespace
}  // namespace host
