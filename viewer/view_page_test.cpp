#include "viewer/view_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/support/atom_forge.h"
#include "tests/support/qtvr_forge.h"
#include "tests/support/test_files.h"

namespace viewer {
namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moving on by one character also counts overlapping matches: "aa" stands twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string as_text(const quicktime_forge::bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A linear movie of three "JPEG" samples, kept byte for byte: the page never decodes them itself.
view_movie three_frames() {
    // The frames point into the movie's bytes, which stay for every test.
    static const std::vector<std::uint8_t> file = [] {
        quicktime_forge::forged_movie forged;
        forged.user_data = {};
        return forged.file();
    }();
    auto movie = read_view_movie(file);
    EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : base::describe(movie.failure()));
    return movie.ok() ? std::move(*movie) : view_movie{};
}

std::string page_of(const view_movie& movie, std::string_view title) {
    std::string page;
    // The writer takes every piece, so a false result here is a failure of the page and not a
    // stop.
    EXPECT_TRUE(write_view_page(movie, title, [&](std::string_view piece) {
        page += piece;
        return true;
    }));
    return page;
}

TEST(base64, matches_the_standard_vectors) {
    // The lengths cover all three remainders: whole groups, one byte over and two bytes over. The
    // last case has an explicit length because its text begins with a NUL, and its sixes of bits,
    // 0, 15, 63 and 62, reach both '/' and '+'.
    const std::pair<std::string, std::string> cases[] = {
            {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
            {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
            {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, encoded] : cases) EXPECT_EQ(base64_encode(bytes), encoded) << bytes;
}

TEST(html_escape, escapes_every_character_that_ends_text_or_an_attribute) {
    // The input holds all five escaped characters, and the '&' in it shows that new entities are
    // not escaped a second time.
    EXPECT_EQ(html_escape(R"(<a href="x">Tom & 'Jerry'</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

TEST(page_title, is_the_escaped_name_cut_with_an_ellipsis_within_seventy_characters) {
    struct title_case {
        std::string name, title;
    };
    const std::string sixty_nine(69, 'a');
    for (const title_case& each : std::vector<title_case>{
             {"ball.mov", "ball.mov"},
             {std::string(70, 'a'), std::string(70, 'a')},
             {std::string(71, 'a'), sixty_nine + "\xe2\x80\xa6"},
             // An entity is counted as the text it is, and never cut in two.
             {std::string(66, 'a') + "&bc", std::string(66, 'a') + "\xe2\x80\xa6"},
             {std::string(65, 'a') + "&", std::string(65, 'a') + "&amp;"},
             // A character of several bytes is kept whole; one beyond the first plane counts twice.
             {std::string(68, 'a') + "\xc3\xa9\xc3\xa9", std::string(68, 'a') + "\xc3\xa9\xc3\xa9"},
             {std::string(68, 'a') + "\xf0\x9f\x8e\xb2", std::string(68, 'a') + "\xf0\x9f\x8e\xb2"},
             {std::string(69, 'a') + "\xf0\x9f\x8e\xb2", sixty_nine + "\xe2\x80\xa6"},
             // A byte of no sequence is one character, as the page's text shows it.
             {std::string(69, 'a') + "\xc3", std::string(69, 'a') + "\xc3"},
         })
        EXPECT_EQ(page_title(each.name), each.title) << each.name;
}

TEST(view_page, embeds_every_frame_and_the_player_with_nothing_to_fetch) {
    const view_movie movie = three_frames();
    // Stops the test at once, since the checks below are about these three frames.
    ASSERT_EQ(movie.frames.size(), 3u);
    const std::string page = page_of(movie, "ball.mov");
    // The second and third frames only: the first is the initial view and stands in the image
    // instead.
    for (const auto& sample : {quicktime_forge::bytes(20, 0xb2), quicktime_forge::bytes(30, 0xc3)})
        EXPECT_NE(page.find("<script type=\"application/octet-stream\" class=\"gyrolume-frame\">" +
                            base64_encode(as_text(sample)) + "</script>"),
                  std::string::npos);
    // The initial view's frame stands once, in the image painted first.
    EXPECT_EQ(count_of(page, base64_encode(as_text(quicktime_forge::bytes(10, 0xa1)))), 1u);
    EXPECT_NE(page.find("<script type=\"application/octet-stream\" class=\"gyrolume-frame\" data-in-first-view></script>"),
              std::string::npos);
    // A linear movie has no grid, so its initial view is simply the first sample, frame 0.
    EXPECT_NE(page.find(R"("nodes": [{"name": "", "panorama": false, "grid": null, "first_frame": 0, "frame_count": 3)"),
              std::string::npos);
    EXPECT_NE(page.find("<title>ball.mov</title>"), std::string::npos);
    // One telling fragment each of the scripts and the style shows that the assets were filled in.
    EXPECT_NE(page.find("class object_controller"), std::string::npos);
    EXPECT_NE(page.find("gyrolume.start_page_player();"), std::string::npos);
    EXPECT_NE(page.find(".gyrolume-view {"), std::string::npos);
    // The description, three frames and the one inline script, each closed once.
    EXPECT_EQ(count_of(page, "</script"), 5u);
    // A page that is whole in itself has neither frame files nor a linked stylesheet.
    EXPECT_EQ(page.find(" src=\"frames"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("@scripts@"), std::string::npos);
    EXPECT_EQ(page.find("@frames@"), std::string::npos);
}

// The initial view comes before the movie's description and its frames, so it is painted first.
TEST(view_page, carries_the_initial_view_ahead_of_the_frames) {
    const std::string page = page_of(three_frames(), "ball.mov");
    const size_t first = page.find("<img class=\"gyrolume-view gyrolume-first-view\" elementtiming=\"gyrolume-first-view\" "
                                   "alt=\"\" draggable=\"false\" width=\"320\" height=\"240\" data-frame=\"0\" "
                                   "src=\"data:image/jpeg;base64," +
                                   base64_encode(std::string(10, '\xa1')) + "\">");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, page.find("id=\"gyrolume-movie\""));
    EXPECT_LT(first, page.find("class=\"gyrolume-frame\""));
}

TEST(view_page, a_title_is_escaped_and_never_taken_for_a_placeholder) {
    // The title contains a placeholder's exact name, besides characters that need escaping.
    const std::string page = page_of(three_frames(), "<b>@movie@ & \"x\"");
    EXPECT_NE(page.find("<title>&lt;b&gt;@movie@ &amp; &quot;x&quot;</title>"), std::string::npos);
    EXPECT_NE(page.find(R"(data-movie-name="&lt;b&gt;@movie@ &amp; &quot;x&quot;")"), std::string::npos);
    // Had the title's @movie@ been filled in, the description would stand more than once.
    EXPECT_EQ(count_of(page, "\"initial_node\""), 1u);
}

TEST(view_page, stops_when_the_writer_says_so) {
    size_t pieces = 0;
    // The first four pieces are accepted and the fifth is refused.
    EXPECT_FALSE(write_view_page(three_frames(), "ball.mov", [&](std::string_view) { return ++pieces < 5; }));
    // A count of exactly 5 shows that nothing more was put after the refusal.
    EXPECT_EQ(pieces, 5u);
}

TEST(web_folder, stops_between_files_when_asked) {
    quicktime_testing::scratch_folder folder;
    int asked = 0;
    // The first question is answered yes and the second no, so the writing ends after one frame.
    const auto failed = write_web_folder(three_frames(), "ball.mov", folder.path(), "ball", [&] { return ++asked < 2; });
    // A status is true when it holds an error.
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->reason, "stopped");
    EXPECT_FALSE(std::filesystem::exists(folder / "index.html"));
}

TEST(web_folder, holds_the_page_the_player_and_one_file_per_frame) {
    quicktime_testing::scratch_folder folder;
    ASSERT_FALSE(write_web_folder(three_frames(), "ball.mov", folder.path(), "ball", [] { return true; }));
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "frames/000000.jpg"), quicktime_forge::bytes(10, 0xa1));
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "frames/000001.jpg"), quicktime_forge::bytes(20, 0xb2));
    EXPECT_EQ(quicktime_testing::read_bytes(folder / "frames/000002.jpg"), quicktime_forge::bytes(30, 0xc3));
    const auto page_bytes = quicktime_testing::read_bytes(folder / "index.html");
    const std::string page(page_bytes.begin(), page_bytes.end());
    EXPECT_NE(page.find("<img class=\"gyrolume-view gyrolume-first-view\" elementtiming=\"gyrolume-first-view\" "
                        "alt=\"\" draggable=\"false\" width=\"320\" height=\"240\" data-frame=\"0\" "
                        "src=\"frames/000000.jpg\">"),
              std::string::npos);
    EXPECT_NE(page.find(R"({"type": "image/jpeg", "file": "frames/000002.jpg"})"), std::string::npos);
    EXPECT_NE(page.find("<script src=\"player.js\"></script>"), std::string::npos);
    // Its policy lets scripts come only from the folder, so none may be inline.
    EXPECT_EQ(count_of(page, "<script"), 2u);
    EXPECT_NE(page.find("script-src 'self'"), std::string::npos);
    const auto script = quicktime_testing::read_bytes(folder / "player.js");
    EXPECT_NE(std::string(script.begin(), script.end()).find("customElements.define('gyrolume-player'"), std::string::npos);
    EXPECT_FALSE(quicktime_testing::read_bytes(folder / "player.css").empty());
    // The description the page holds is also a file of its own, for players embedded elsewhere.
    const auto description = quicktime_testing::read_bytes(folder / "movie.json");
    EXPECT_NE(page.find(std::string(description.begin(), description.end())), std::string::npos);
    EXPECT_NE(page.find("&lt;gyrolume-player src=&quot;ball/movie.json&quot; width=&quot;320&quot; "
                        "height=&quot;240&quot;&gt;&lt;img "), std::string::npos);
    EXPECT_NE(page.find("&lt;script src=&quot;ball/player.js&quot; defer&gt;"), std::string::npos);
}

// The player's cache is as large where the page plays as GYROLUME_PLAYER_CACHE_BYTES said when it was made.
TEST(view_page, both_pages_carry_the_player_cache_budget_in_force_when_made) {
    const struct {
        const char* variable;  // nullptr: unset
        // The unset default is 256 * 1048576 = 268435456 and "12M" is 12 * 1048576 = 12582912. The
        // comma at the end makes the number match in full.
        const char* written;
    } cases[] = {{nullptr, "\"cache_bytes\": 268435456,"}, {"12M", "\"cache_bytes\": 12582912,"}, {"0", "\"cache_bytes\": 0,"}};
    for (const auto& c : cases) {
        if (c.variable) setenv("GYROLUME_PLAYER_CACHE_BYTES", c.variable, 1);
        const view_movie movie = three_frames();
        // Removed before either page is written, so the expected number can only come from what
        // read_view_movie stored. It also leaves the next case and other tests with a clean
        // environment.
        unsetenv("GYROLUME_PLAYER_CACHE_BYTES");
        EXPECT_EQ(count_of(page_of(movie, "ball.mov"), c.written), 1u) << c.written;
        quicktime_testing::scratch_folder folder;
        ASSERT_FALSE(write_web_folder(movie, "ball.mov", folder.path(), "ball", [] { return true; }));
        const auto description = quicktime_testing::read_bytes(folder / "movie.json");
        EXPECT_EQ(count_of(std::string(description.begin(), description.end()), c.written), 1u) << c.written;
    }
}

// The page opens where the movie's nodes say, and says so in its data, so that the player never
// decides again: an initial pan of a whole turn is the first column.
TEST(view_page, the_first_picture_and_the_data_show_the_view_the_grid_opens_at) {
    qtvr_forge::movie forged;
    forged.pans[2] = 360;
    const auto file = forged.file();
    auto movie = read_view_movie(file);
    ASSERT_TRUE(movie.ok()) << base::describe(movie.failure());
    const std::string page = page_of(*movie, "ball.mov");
    EXPECT_NE(page.find(R"("wraps": true, "opens_at": {"row": 1, "column": 0}})"), std::string::npos);
    EXPECT_NE(page.find("data-frame=\"3\""), std::string::npos);
}

// Each frame is encoded on its own, so that writing a page never holds the frames' encoding whole.
TEST(view_page, is_written_in_pieces_that_each_hold_one_frame_at_most) {
    qtvr_forge::movie forged;
    for (std::size_t i = 0; i < forged.frames.size(); ++i) forged.frames[i] = qtvr_forge::bytes(200'000, std::uint8_t(i));
    const auto file = forged.file();
    auto movie = read_view_movie(file);
    ASSERT_TRUE(movie.ok()) << base::describe(movie.failure());
    size_t largest = 0, pieces = 0;
    EXPECT_TRUE(write_view_page(*movie, "ball.mov", [&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        ++pieces;
        return true;
    }));
    EXPECT_LE(largest, base64_encode(std::string(200'000, 'x')).size() + 200);
    EXPECT_GT(pieces, 6u);
}

}  // namespace
}  // namespace viewer
