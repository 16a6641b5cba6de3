/*
 * Scans the material libraries named by an OBJ model for texture references longer than the model
 * library keeps, and words the warnings about them. warn_of_long_references finds the mtllib lines
 * and passes each library's path to check_library, which resolves it under the reference rule and
 * follows newmtl lines so that a warning can name its material. The two warning functions share
 * one sentence and differ in the reason they give.
 */
#include "host/model/long_references.h"

#include <fstream>
#include <sstream>

#include "base/paths.h"
#include "quicktime/file.h"

namespace host {

namespace {

// The length is passed apart from the text, since the text may already be cut short. Only its
// first 40 bytes are quoted.
std::string about_reference(const std::string& reference, std::size_t bytes, const std::string& material,
                            const std::string& why) {
    return "texture \"" + reference.substr(0, 40) + "...\" of material \"" + material + "\": its reference of " +
           std::to_string(bytes) + " bytes is " + why + "; the material's colour is used instead";
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for a negative char other than EOF.
    for (char& letter : text) letter = char(std::tolower(static_cast<unsigned char>(letter)));
    return text;
}

// The keywords of an MTL line that names a texture.
bool names_texture(const std::string& keyword) {
    const std::string word = lower(keyword);
    // rfind from position 0 can match only at the start, so this tests a prefix: "map_Kd" passes,
    // "my_map_" does not.
    return word.rfind("map_", 0) == 0 || word == "bump" || word == "disp" || word == "decal" || word == "refl" ||
           word == "norm";
}

void check_library(const model_reference_rule& rule, const std::string& library,
                   const std::function<void(const std::string&)>& warn) {
    std::string refusal;
    const std::string real = resolve_model_reference(rule, library, refusal);
    if (real.empty()) return;  // for the reader to refuse, and to warn about
    std::ifstream in(real);
    std::string material;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "newmtl") {
            // Takes the rest of the line, so a name may hold spaces; it stands for the textures
            // that follow until the next newmtl.
            std::getline(words >> std::ws, material);
        } else if (names_texture(keyword)) {
            std::string reference;
            std::getline(words >> std::ws, reference);
            while (!reference.empty() && (reference.back() == '\r' || reference.back() == ' ')) reference.pop_back();
            // The limit counts the terminating byte: 1,023 bytes still fit, 1,024 do not.
            if (reference.size() >= model_library_string_bytes)
                warn(long_reference_warning(reference, reference.size(), material));
        }
    }
}

}  // namespace

std::string long_reference_warning(const std::string& reference, std::size_t bytes, const std::string& material) {
    return about_reference(reference, bytes, material,
                           "longer than the " + std::to_string(model_library_string_bytes - 1) + " the model library keeps");
}

std::string cut_reference_warning(const std::string& reference, const std::string& material) {
    return about_reference(reference, reference.size(), material,
                           "as long as the model library keeps, and may be what is left of a longer one");
}

bool warn_of_long_references(const model_reference_rule& rule, const std::function<void(const std::string&)>& warn) {
    if (!ends_with(lower(rule.model_path), ".obj")) return false;
    // Without a callback nothing is read, but the answer about the format stays the same.
    if (!warn) return true;
    std::ifstream in(rule.model_path);
    const std::string folder = base::folder_part(rule.model_path);
    for (std::string line; std::getline(in, line);) {
        // The length is checked before line[6] is read; the blank required there keeps out longer
        // words that begin with "mtllib".
        if (line.rfind("mtllib", 0) != 0 || line.size() < 7 || (line[6] != ' ' && line[6] != '\t')) continue;
        std::string name = line.substr(7);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (!name.empty()) check_library(rule, folder + name, warn);
    }
    return true;
}

}  // namespace host
