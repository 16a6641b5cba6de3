/*
 * Checks the natural order of names, the listing of a folder and the format table that both names
 * and signatures come from. The folder tests run against real files in a scratch folder, and the
 * signature test works on bytes in memory.
 */
#include "photos/picture_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "photos/picture_inspection.h"

#include "tests/support/test_files.h"

namespace {

// The list covers a tie of equal numbers (2 before 02), '.' before 'a' after the same number,
// capitals before small letters whatever the number, and numbers that outweigh the text after them
// (9 b before 10 a).
TEST(natural_less, orders_numbers_by_value_then_text) {
    // Each name sorts before the next.
    const std::vector<std::string> ordered = {"IMG_1.jpg", "IMG_2.jpg",  "IMG_02.jpg", "IMG_10.jpg",
                                              "IMG_10a.jpg", "IMG_11.jpg", "img_3.jpg", "shot 9 b", "shot 10 a"};
    // Both directions are asked for each pair, so a comparison that answers true both ways fails
    // too.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_TRUE(photos::natural_less(ordered[i], ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_FALSE(photos::natural_less(ordered[i + 1], ordered[i])) << ordered[i + 1] << " !< " << ordered[i];
    }
    EXPECT_FALSE(photos::natural_less("IMG_7.jpg", "IMG_7.jpg"));
    std::vector<std::string> shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), photos::natural_less);
    EXPECT_EQ(shuffled, ordered);
}

TEST(list_folder, takes_pictures_in_natural_order_and_names_what_it_leaves_out) {
    quicktime_testing::scratch_folder folder;
    // One byte of content is enough, because the listing goes by names. "IMG_2.JPG" checks that
    // case is ignored.
    for (const char* name : {"IMG_10.jpg", "IMG_2.JPG", "IMG_1.png", "notes.txt", ".hidden.jpg", "IMG_3.webp"})
        quicktime_testing::write_bytes(folder / name, {1});
    // A folder with a picture's extension must still be ignored.
    std::filesystem::create_directory(folder / "raw.jpg");
    auto list = photos::list_folder(folder.path().string());
    ASSERT_TRUE(list.ok()) << base::describe(list.failure());
    EXPECT_EQ(list->files, (std::vector<std::string>{folder / "IMG_1.png", folder / "IMG_2.JPG", folder / "IMG_3.webp",
                                                     folder / "IMG_10.jpg"}));
    EXPECT_EQ(list->ignored, (std::vector<std::string>{folder / ".hidden.jpg", folder / "notes.txt", folder / "raw.jpg"}));
}

TEST(list_folder, names_a_folder_it_cannot_list) {
    auto list = photos::list_folder("/nonexistent/shoot");
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(base::describe(list.failure()), "/nonexistent/shoot: cannot list the folder: No such file or directory");
}

// Each format's files are told by their names and by their first bytes alike.
TEST(picture_formats, name_their_files_and_sign_their_first_bytes) {
    EXPECT_EQ(photos::picture_extensions(),
              (std::vector<std::string>{"jpg", "jpeg", "png", "webp", "tif", "tiff", "heic", "heif", "bmp"}));
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes inside the signatures, where a plain C string would end.
    // The HEIF literal is split after \x18 because the 'f' of "ftyp" would otherwise be read as
    // another hex digit.
    const struct { photos::picture_format format; std::string_view first; } signed_files[] = {
        {photos::picture_format::jpeg, "\xff\xd8\xff\xe0"sv},  {photos::picture_format::png, "\x89PNG\r\n\x1a\n"sv},
        {photos::picture_format::webp, "RIFF\x10\0\0\0WEBP"sv}, {photos::picture_format::tiff, "II*\0"sv},
        {photos::picture_format::tiff, "MM\0*"sv},                {photos::picture_format::heif, "\0\0\0\x18" "ftypheic"sv},
        {photos::picture_format::bmp, "BM"sv},                   {photos::picture_format::unknown, "GIF89a"sv},
    };
    for (const auto& f : signed_files) {
        // Padded with zeros to 12 bytes, since anything shorter is answered with unknown and the 2
        // bytes of "BM" would not be matched.
        std::uint8_t bytes[12] = {};
        std::memcpy(bytes, f.first.data(), f.first.size());
        EXPECT_EQ(photos::sniff_picture_format(bytes, sizeof bytes), f.format) << f.first;
    }
}

}  // namespace
