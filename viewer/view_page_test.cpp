#include "viewer/view_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace viewer {
namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(base64, matches_the_standard_vectors) {
    const std::pair<std::string, std::string> cases[] = {
            {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
            {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
            {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64_encode(bytes), encoded) << bytes;
}

TEST(html_escape, escapes_every_character_that_ends_text_or_an_attribute) {
    EXPECT_EQ(html_escape(R"(<a href="x">Tom & 'Jerry'</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

TEST(view_page, embeds_the_movie_and_the_player_with_nothing_to_fetch) {
    const std::string page = make_view_page(std::string("moov\x00\x01", 6), "ball.mov");
    EXPECT_NE(page.find(R"(<script type="application/octet-stream" id="gyrolume-movie">bW9vdgAB</script>)"),
              std::string::npos);
    EXPECT_NE(page.find("<title>ball.mov</title>"), std::string::npos);
    EXPECT_NE(page.find("function read_movie("), std::string::npos);
    EXPECT_NE(page.find("class object_controller"), std::string::npos);
    EXPECT_NE(page.find("gyrolume.start_embedded_player();"), std::string::npos);
    EXPECT_NE(page.find(".gyrolume-view {"), std::string::npos);
    // The data element and the one inline script, each closed once: no inlined text closes them early.
    EXPECT_EQ(count_of(page, "</script"), 2u);
    EXPECT_EQ(page.find(" src="), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("@scripts@"), std::string::npos);
    EXPECT_EQ(page.find("@movie@"), std::string::npos);
}

TEST(view_page, a_title_is_escaped_and_never_taken_for_a_placeholder) {
    const std::string page = make_view_page("", "<b>@movie@ & \"x\"");
    EXPECT_NE(page.find("<title>&lt;b&gt;@movie@ &amp; &quot;x&quot;</title>"), std::string::npos);
    EXPECT_NE(page.find(R"(data-movie-name="&lt;b&gt;@movie@ &amp; &quot;x&quot;")"), std::string::npos);
    EXPECT_NE(page.find(R"(id="gyrolume-movie"></script>)"), std::string::npos);
}

// The movie is encoded a piece at a time, so that writing a page never holds its encoding whole.
TEST(view_page, is_written_in_pieces_that_each_hold_little_of_the_movie) {
    std::string movie(1u << 20, '\0');
    for (size_t i = 0; i < movie.size(); ++i) movie[i] = char(i * 7 + i / 251);
    std::string page;
    size_t largest = 0, pieces = 0;
    EXPECT_TRUE(write_view_page(movie, "ball.mov", [&](std::string_view piece) {
        page += piece;
        largest = std::max(largest, piece.size());
        ++pieces;
        return true;
    }));
    EXPECT_EQ(page, make_view_page(movie, "ball.mov"));
    EXPECT_LE(largest, 300'000u);
    EXPECT_GT(pieces, 6u);
}

TEST(view_page, stops_when_the_writer_says_so) {
    size_t pieces = 0;
    EXPECT_FALSE(write_view_page(std::string(1u << 20, 'x'), "ball.mov", [&](std::string_view) { return ++pieces < 3; }));
    EXPECT_EQ(pieces, 3u);
}

}  // namespace
}  // namespace viewer
