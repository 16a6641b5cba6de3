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

std::string make_view_page(std::string_view movie_bytes, std::string_view title) {
    std::string scripts;
    for (const std::string_view script : assets::player_scripts) {
        scripts += script;
        scripts += '\n';
    }
    const std::pair<std::string_view, std::string> fills[] = {
            {"@title@", html_escape(title)},
            {"@style@", std::string(assets::player_style)},
            {"@movie@", base64_encode(movie_bytes)},
            {"@scripts@", std::move(scripts)},
    };
    // One pass over the template, so that no filled-in text is ever searched for a placeholder.
    const std::string_view page = assets::page_template;
    std::string out;
    out.reserve(page.size() + fills[2].second.size() + fills[3].second.size());
    size_t at = 0;
    while (at < page.size()) {
        const size_t mark = page.find('@', at);
        if (mark == std::string_view::npos) break;
        const auto fill = [&]() -> const std::pair<std::string_view, std::string>* {
            for (const auto& f : fills) {
                if (page.substr(mark, f.first.size()) == f.first) return &f;
            }
            return nullptr;
        }();
        out.append(page, at, mark - at);
        if (fill) {
            out += fill->second;
            at = mark + fill->first.size();
        } else {
            out += '@';
            at = mark + 1;
        }
    }
    out.append(page, at, std::string_view::npos);
    return out;
}

}  // namespace viewer
