#pragma once
// One self-contained HTML page that plays a movie: the player's style and scripts inlined, the
// movie's bytes embedded as base64, no request to any server or network.
#include <functional>
#include <string>
#include <string_view>

namespace viewer {

// Takes the next piece of a page; false stops the writing.
using page_writer = std::function<bool(std::string_view piece)>;

// The page for the movie `movie_bytes`, titled `title` (any text; it is escaped), handed to put
// in pieces: the embedded movie is encoded a piece at a time, so that writing a page needs
// little memory beyond the movie's bytes. False when put stopped it.
bool write_view_page(std::string_view movie_bytes, std::string_view title, const page_writer& put);
// The same page in one string.
std::string make_view_page(std::string_view movie_bytes, std::string_view title);

// Standard base64 with padding, as the page decodes it.
std::string base64_encode(std::string_view bytes);

// Text made safe inside HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

}  // namespace viewer
