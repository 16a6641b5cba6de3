#include "host/model/texture_decoding.h"

#include <stb_image.h>

#include <climits>
#include <memory>
#include <vector>

#include "budgets/budgets.h"

namespace host {

namespace {

void check_size(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) throw texture_error("the image is empty");
    if (std::uint64_t(width * height) > budgets::limit(budgets::texture_texels))
        throw texture_error(std::to_string(width) + " x " + std::to_string(height) + " texels, " +
                            budgets::over(budgets::texture_texels));
}

}  // namespace

texture decode_texture(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size > std::size_t(INT_MAX)) throw texture_error("cannot decode the image: no data or too much");
    int width = 0, height = 0, channels = 0;
    // The size is known before a texel is decoded, so a huge image costs nothing.
    if (!stbi_info_from_memory(bytes, int(size), &width, &height, &channels))
        throw texture_error(std::string("cannot decode the image: ") + stbi_failure_reason());
    check_size(width, height);
    std::unique_ptr<stbi_uc, void (*)(void*)> texels(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4),
                                                    stbi_image_free);
    if (!texels) throw texture_error(std::string("cannot decode the image: ") + stbi_failure_reason());
    return make_texture(width, height, texels.get());
}

texture texture_from_bgra(int width, int height, const std::uint8_t* bgra) {
    check_size(width, height);
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    return make_texture(width, height, rgba.data());
}

}  // namespace host
