#include "viewer/view_page.h"

#include <utility>

#include "viewer/viewer_assets.h"

namespace viewer {

std::string base64_encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 63];
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// Movie bytes encoded per piece: a multiple of 3, so that only the last piece is padded.
constexpr size_t piece_bytes = 3 << 16;

bool put_movie(std::string_view movie_bytes, const page_writer& put) {
    for (size_t at = 0; at < movie_bytes.size(); at += piece_bytes)
        if (!put(base64_encode(movie_bytes.substr(at, piece_bytes)))) return false;
    return true;
}

}  // namespace

bool write_view_page(std::string_view movie_bytes, std::string_view title, const page_writer& put) {
    std::string scripts;
    for (const std::string_view script : assets::player_scripts) {
        scripts += script;
        scripts += '\n';
    }
    const std::string escaped_title = html_escape(title);
    const std::pair<std::string_view, std::string_view> fills[] = {
            {"@title@", escaped_title},
            {"@style@", assets::player_style},
            {"@movie@", {}},  // encoded piece by piece, never held whole
            {"@scripts@", scripts},
    };
    // One pass over the template, so that no filled-in text is ever searched for a placeholder.
    const std::string_view page = assets::page_template;
    size_t at = 0;
    while (at < page.size()) {
        const size_t mark = page.find('@', at);
        if (mark == std::string_view::npos) break;
        const auto fill = [&]() -> const std::pair<std::string_view, std::string_view>* {
            for (const auto& f : fills) {
                if (page.substr(mark, f.first.size()) == f.first) return &f;
            }
            return nullptr;
        }();
        if (!put(page.substr(at, mark - at))) return false;
        if (!fill) {
            if (!put("@")) return false;
            at = mark + 1;
            continue;
        }
        if (fill == &fills[2] ? !put_movie(movie_bytes, put) : !put(fill->second)) return false;
        at = mark + fill->first.size();
    }
    return put(page.substr(at));
}

std::string make_view_page(std::string_view movie_bytes, std::string_view title) {
    std::string out;
    out.reserve(assets::page_template.size() + movie_bytes.size() / 3 * 4 + 4);
    write_view_page(movie_bytes, title, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

}  // namespace viewer
