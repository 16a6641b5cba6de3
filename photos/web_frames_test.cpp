/*
 * Checks which sizes are offered for a view and what is made at those sizes. The size cases
 * compare plain lists of sides; the others run small generated JPEGs through the worker pool and
 * read the results back with jpeg_size and rgb_icc_profile. Failure and interruption are told
 * apart by the error's reason and kind.
 */
#include "photos/web_frames.h"

#include <gtest/gtest.h>

#include "photos/jpeg_colour.h"
#include "tests/support/picture_forge.h"

namespace photos {
namespace {

using photos_forge::baseline_jpeg;
using photos_forge::bytes;

// Pairs of numbers can be compared and printed by gtest without further help.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sides(const std::vector<picture_size>& sizes) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const picture_size& s : sizes) out.emplace_back(s.width, s.height);
    return out;
}

// An empty largest means that no size was asked for.
struct sizes_case {
    const char* name;
    picture_size view, largest;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
};

void PrintTo(const sizes_case& c, std::ostream* out) { *out << c.name; }

class web_sizes_cases : public ::testing::TestWithParam<sizes_case> {};

TEST_P(web_sizes_cases, are_the_narrow_widths_then_the_largest) {
    EXPECT_EQ(sides(web_sizes(GetParam().view, GetParam().largest)), GetParam().expected);
}

// The heights show the rounding: 1067 * 960 / 1600 is 640.2 and becomes 640. small leaves out 960
// because it is wider than the view's 640, and height_asked gets a width of 1601 from 1600.5.
INSTANTIATE_TEST_SUITE_P(
        web_frames, web_sizes_cases,
        ::testing::Values(sizes_case{"camera", {6000, 4000}, {}, {{480, 320}, {960, 640}, {2048, 1365}}},
                          sizes_case{"portrait", {4000, 6000}, {}, {{480, 720}, {960, 1440}, {2048, 3072}}},
                          sizes_case{"own_size", {1600, 1067}, {}, {{480, 320}, {960, 640}, {1600, 1067}}},
                          sizes_case{"small", {640, 480}, {}, {{480, 360}, {640, 480}}},
                          sizes_case{"smaller_than_the_narrowest", {400, 300}, {}, {{400, 300}}},
                          sizes_case{"width_asked", {6000, 4000}, {1600, 0}, {{480, 320}, {960, 640}, {1600, 1067}}},
                          sizes_case{"height_asked", {6000, 4000}, {0, 1067}, {{480, 320}, {960, 640}, {1601, 1067}}},
                          sizes_case{"both_asked", {6000, 4000}, {3000, 1000}, {{480, 160}, {960, 320}, {3000, 1000}}}),
        [](const auto& info) { return std::string(info.param.name); });

// Borrows the bytes, so the vector has to outlive the view.
std::string_view view_of(const bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

TEST(web_frames, makes_each_view_at_each_size_and_keeps_its_own) {
    std::string profile(600, 'p');
    // Offset 16 is where an ICC header names its colour space; the rest is filler, as the profile
    // is carried and not applied here.
    profile.replace(16, 4, "RGB ");
    const bytes first = baseline_jpeg(64, 48, 1), second = baseline_jpeg(64, 48, 2);
    const std::string with_profile = with_icc_profile(view_of(second), profile);
    // The last size is the view's own, so 40 x 30 is the largest one made and 16 x 12 is scaled
    // from it.
    const std::vector<picture_size> sizes{{16, 12}, {40, 30}, {64, 48}};
    auto made = views_at_sizes({view_of(first), with_profile}, sizes, 1 << 20, [] { return true; });
    ASSERT_TRUE(made) << made.failure().reason;
    ASSERT_EQ(made->size(), 2u);
    for (const auto& view : *made) {
        ASSERT_EQ(view.size(), 3u);
        EXPECT_EQ(view[2], "");  // its own size: the view's bytes serve
        for (std::size_t i = 0; i < 2; ++i) {
            const auto size = jpeg_size(view[i]);
            ASSERT_TRUE(size);
            EXPECT_EQ(std::pair(size->width, size->height), std::pair(sizes[i].width, sizes[i].height));
        }
    }
    // The first view has no profile and must not pick up the second's.
    EXPECT_EQ(rgb_icc_profile((*made)[0][0]), "");
    EXPECT_EQ(rgb_icc_profile((*made)[1][0]), profile);
    EXPECT_EQ(rgb_icc_profile((*made)[1][1]), profile);
}

TEST(web_frames, names_the_view_that_does_not_decode_and_stops_when_asked) {
    const bytes good = baseline_jpeg(64, 48);
    // The bad view comes second, so the index in the message must be its own and not a count of
    // failures.
    auto made = views_at_sizes({view_of(good), "not a picture"}, {{16, 12}}, 1 << 20, [] { return true; });
    ASSERT_FALSE(made);
    EXPECT_EQ(made.failure().reason, "view 1: not a JPEG picture that libjpeg-turbo reads");
    // go_on refuses from the first call, so no view is made and the kind is interrupted, not
    // invalid data.
    auto stopped = views_at_sizes({view_of(good)}, {{16, 12}}, 1 << 20, [] { return false; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.failure().what, base::error::kind::interrupted);
}

}  // namespace
}  // namespace photos
