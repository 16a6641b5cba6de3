#include "cli/held_paths.h"

#include <map>
#include <string_view>

#include "base/outside_text.h"

namespace gyrolume_cli {

namespace {

std::map<std::string, std::string>& held_paths() {
    static std::map<std::string, std::string> names;
    return names;
}

// Whether `held` at `at` is that path whole, not the start of a longer name ("spin.mov" in
// "spin.mov.frames"): a folder's ends with its slash, a file's is followed by what ends a path
// in a message.
bool whole_path_at(const std::string& text, std::size_t at, const std::string& held) {
    const std::size_t end = at + held.size();
    return held.back() == '/' || end == text.size() || std::string_view("/: \n'\"),;").find(text[end]) != std::string_view::npos;
}

}  // namespace

void name_held_path(const std::string& held, const std::string& as_given) { held_paths()[held] = as_given; }

void forget_held_paths(const std::string& prefix) {
    auto& names = held_paths();
    for (auto named = names.lower_bound(prefix); named != names.end() && named->first.rfind(prefix, 0) == 0;)
        named = names.erase(named);
}

std::string as_given(const std::string& text, bool terminal) {
    std::string out = text;
    // In reverse order a path comes before every path that it begins with: a file in a folder before the folder.
    for (auto named = held_paths().rbegin(); named != held_paths().rend(); ++named) {
        const std::string name = terminal ? base::terminal_safe(named->second) : named->second;
        for (std::size_t at = out.find(named->first); at != std::string::npos;) {
            if (!whole_path_at(out, at, named->first)) {
                at = out.find(named->first, at + 1);
                continue;
            }
            out.replace(at, named->first.size(), name);
            at = out.find(named->first, at + name.size());
        }
    }
    return out;
}

}  // namespace gyrolume_cli
