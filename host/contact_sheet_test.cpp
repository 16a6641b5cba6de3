/*
 * Adds flat-coloured views to a contact_sheet, then checks where they land on the page, the page's
 * size limit for huge grids, and the file that write leaves on disk. Because each view is one
 * colour, a single sample per cell tells which view is there.
 */
#include "host/contact_sheet.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/scene_tree.h"

namespace host {
namespace {

TEST(contact_sheet, lays_out_views_by_row_and_column) {
    contact_sheet sheet(2, 3, 40, 30, 20);  // thumbnails 20 x 15
    EXPECT_EQ(sheet.thumbnail_width(), 20);
    EXPECT_EQ(sheet.thumbnail_height(), 15);
    for (int k = 0; k < 5; ++k) sheet.add(image_buffer(40, 30, {k / 10.0f, 1, 0}));  // the sixth never comes
    const image_buffer& page = sheet.page();
    EXPECT_EQ(page.width, 3 * 22 + 2);
    EXPECT_EQ(page.height, 2 * 17 + 2);
    for (int k = 0; k < 6; ++k) {
        // A cell is a 20 x 15 thumbnail plus a gap of 2, so cells repeat every 22 and 17 pixels
        // after a first gap of 2. Adding 10 and 7 lands mid-thumbnail: view 4 is sampled at x = 2
        // + 22 + 10 = 34, y = 2 + 17 + 7 = 26.
        int x = 2 + (k % 3) * 22 + 10, y = 2 + (k / 3) * 17 + 7;
        // Each view has green 1, so a dark green channel shows that the sixth cell stayed empty.
        if (k < 5)
            EXPECT_NEAR(page.at(x, y).r, k / 10.0f, 1e-6) << k;
        else
            EXPECT_LT(page.at(x, y).g, 0.1f);
    }
}

TEST(contact_sheet, stays_within_its_size_for_huge_grids) {
    contact_sheet sheet(1000, 1000, 1280, 720);
    EXPECT_LE(sheet.page().width, contact_sheet::max_sheet_side);
    EXPECT_LE(sheet.page().height, contact_sheet::max_sheet_side);
}

TEST(contact_sheet, writes_a_png_or_nothing) {
    contact_sheet sheet(1, 2, 8, 8);
    sheet.add(image_buffer(8, 8, {1, 0, 0}));
    std::string path = ::testing::TempDir() + "sheet_" + std::to_string(getpid()) + ".png";
    sheet.write(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(int(image.width), sheet.page().width);
    png_image_free(&image);
    std::remove(path.c_str());

    std::string bad = ::testing::TempDir() + "no-such-folder/sheet.png";
    EXPECT_THROW(sheet.write(bad), host_error);
    struct stat status;
    EXPECT_NE(stat((bad + ".partial").c_str(), &status), 0);
}

}  // namespace
}  // namespace host
