/*
 * Forges small QuickTime movies in memory, reads them back, and checks either the nodes found or
 * the reason for refusing them. A test changes the forge's fields before calling file(), which
 * yields the bytes; nodes_of then passes them through the movie reader and on to read_view_nodes.
 * The refusal tests spoil one thing, the object sample or an atom's size, and look for part of the
 * failure's text.
 */
#include "qtvr/object_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "quicktime/movie_file_reader.h"
#include "tests/support/qtvr_forge.h"

namespace qtvr {
namespace {

// The movie moves into the caller's storage before its nodes are read, because view_node::images
// points at a track: a movie local to this function would leave that pointer dangling on return.
// Bytes that don't parse as a movie fail the test here and hand their failure on.
base::result<view_nodes> nodes_of(const std::vector<std::uint8_t>& file, quicktime::movie& storage) {
    auto movie = quicktime::read_movie_bytes(file, "");
    EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : base::describe(movie.failure()));
    if (!movie) return movie.failure();
    storage = std::move(*movie);
    return read_view_nodes(storage, file);
}

TEST(object_nodes, reads_a_quicktime_vr_2_object_node_through_the_track_references) {
    qtvr_forge::movie forged;
    quicktime::movie movie;
    auto found = nodes_of(forged.file(), movie);
    ASSERT_TRUE(found.ok()) << base::describe(found.failure());
    ASSERT_EQ(found->nodes.size(), 1u);
    const view_node& node = found->nodes[0];
    EXPECT_EQ(node.name, "Teapot");
    EXPECT_FALSE(node.panorama);
    ASSERT_TRUE(node.grid);
    EXPECT_EQ(node.grid->kind, "QuickTime VR 2 object movie");
    EXPECT_EQ(node.grid->columns, 3);
    EXPECT_EQ(node.grid->rows, 2);
    EXPECT_EQ(node.grid->loop_size, 1);
    EXPECT_EQ(node.grid->start_pan, 0);
    EXPECT_EQ(node.grid->end_pan, 360);
    EXPECT_EQ(node.grid->initial_pan, 120);
    // Row 0 is at the top: the start tilt is the maximum.
    EXPECT_EQ(node.grid->start_tilt, 30);
    EXPECT_EQ(node.grid->end_tilt, -30);
    EXPECT_EQ(node.grid->initial_tilt, -30);
    EXPECT_EQ(node.grid->controller, "qtvr");
    ASSERT_NE(node.images, nullptr);
    EXPECT_EQ(node.images->id, 1u);
    EXPECT_EQ(node.first_sample, 0u);
    // 3 columns by 2 rows at one frame a view make 6 frames.
    EXPECT_EQ(node.sample_count, 6u);
    EXPECT_DOUBLE_EQ(node.frame_seconds, 0.1);
}

TEST(object_nodes, a_view_of_several_frames_is_one_loop) {
    qtvr_forge::movie forged;
    forged.columns = 3;
    forged.rows = 1;
    forged.frames_per_view = 2;
    quicktime::movie movie;
    auto found = nodes_of(forged.file(), movie);
    ASSERT_TRUE(found.ok()) << base::describe(found.failure());
    EXPECT_EQ(found->nodes[0].grid->loop_size, 2);
    // Samples count frames, not views: 3 columns by 1 row by 2 frames is 6.
    EXPECT_EQ(found->nodes[0].sample_count, 6u);
}

TEST(object_nodes, offers_every_node_by_name_and_opens_at_the_default_one) {
    qtvr_forge::movie forged;
    forged.nodes = {{7, "Teapot", "obje"}, {9, "Lobby", "pano"}};
    forged.default_node = 9;
    quicktime::movie movie;
    auto found = nodes_of(forged.file(), movie);
    ASSERT_TRUE(found.ok()) << base::describe(found.failure());
    ASSERT_EQ(found->nodes.size(), 2u);
    // An index into nodes, not an ID: node 9 stands second, hence 1.
    EXPECT_EQ(found->initial, 1u);
    EXPECT_EQ(found->nodes[0].name, "Teapot");
    EXPECT_TRUE(found->nodes[0].grid);
    EXPECT_EQ(found->nodes[0].sample_count, 6u);
    EXPECT_EQ(found->nodes[1].name, "Lobby");
    EXPECT_TRUE(found->nodes[1].panorama);
    EXPECT_FALSE(found->nodes[1].grid);
    EXPECT_EQ(found->nodes[1].images, nullptr);
}

TEST(object_nodes, a_node_without_a_name_is_named_by_its_id) {
    qtvr_forge::movie forged;
    forged.nodes = {{4, "", "obje"}};
    forged.default_node = 4;
    quicktime::movie movie;
    auto found = nodes_of(forged.file(), movie);
    ASSERT_TRUE(found.ok()) << base::describe(found.failure());
    EXPECT_EQ(found->nodes[0].name, "node 4");
}

struct bad_object_sample {
    const char* name;
    qtvr_forge::bytes obji;
    // Only a part of the expected message, found by substring, so the words around it may change.
    const char* reason;
};
void PrintTo(const bad_object_sample& c, std::ostream* out) { *out << c.name; }

class object_nodes_refuse : public ::testing::TestWithParam<bad_object_sample> {};

TEST_P(object_nodes_refuse, an_object_sample_that_breaks_the_format) {
    qtvr_forge::movie forged;
    forged.obji_override = GetParam().obji;
    quicktime::movie movie;
    auto found = nodes_of(forged.file(), movie);
    ASSERT_FALSE(found.ok());
    EXPECT_NE(found.failure().reason.find(GetParam().reason), std::string::npos) << found.failure().reason;
}

// Six 16-bit fields, three 32-bit fields and nine floats make 12 + 12 + 36 = 60 bytes, just the
// size needed, so a sample built here gets past the size check and is refused for its grid or pan.
qtvr_forge::bytes obji_with(std::uint32_t columns, std::uint32_t rows, float pan) {
    using namespace qtvr_forge;
    return cat({be16(2), be16(0), be16(1), be16(1), be16(1), be16(1), be32(60), be32(columns), be32(rows), f32(1),
                f32(0), f32(360), f32(pan), f32(-30), f32(30), f32(0), f32(5), f32(60)});
}

INSTANTIATE_TEST_SUITE_P(
        cases, object_nodes_refuse,
        ::testing::Values(bad_object_sample{"short", qtvr_forge::zeros(20), "the object sample ('obji') has 20 bytes, 60 needed"},
                          bad_object_sample{"no_columns", obji_with(0, 2, 0), "names a grid of 2 rows by 0 columns"},
                          bad_object_sample{"huge_grid", obji_with(40000, 2, 0), "more than 32767 a side"},
                          bad_object_sample{"pan_not_a_number", obji_with(3, 2, NAN),
                                            "holds a pan that is not a number"}),
        [](const auto& info) { return std::string(info.param.name); });

TEST(object_nodes, refuses_an_atom_container_whose_atom_runs_past_its_parent) {
    qtvr_forge::movie forged;
    auto file = forged.file();
    // The object sample's root atom claims more bytes than the sample holds.
    const std::string marker = "sean";
    // Container root atoms share this type, so the search runs backwards to land on the last one
    // in the file.
    auto at = std::search(file.rbegin(), file.rend(), marker.rbegin(), marker.rend());
    ASSERT_NE(at, file.rend());
    // The match's reverse iterator stands on the final 'n': if that is byte 103, rend() - at is
    // 104, and taking off 4 gives 100, the index of the 's'.
    const std::size_t type = std::size_t(file.rend() - at) - marker.size();
    // The big-endian size fills the four bytes before the type, so this is its third byte and
    // makes the size at least 0x7f00, or 32512.
    file[type - 2] = 0x7f;
    quicktime::movie movie;
    auto found = nodes_of(file, movie);
    ASSERT_FALSE(found.ok());
    EXPECT_NE(found.failure().reason.find("in an atom container with"), std::string::npos) << found.failure().reason;
}

}  // namespace
}  // namespace qtvr
