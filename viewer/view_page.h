#pragma once
// One self-contained HTML page that plays a movie: the player's style and scripts inlined, the
// movie's bytes embedded as base64, no request to any server or network.
#include <string>
#include <string_view>

namespace viewer {

// The page for the movie `movie_bytes`, titled `title` (any text; it is escaped).
std::string make_view_page(std::string_view movie_bytes, std::string_view title);

// Standard base64 with padding, as the page decodes it.
std::string base64_encode(std::string_view bytes);

// Text made safe inside HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

}  // namespace viewer
