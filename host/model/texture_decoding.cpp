#include "host/model/texture_decoding.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <memory>
#include <vector>

#include "budgets/budgets.h"
#include "host/model/png_inflation.h"

namespace host {

namespace {

void check_size(std::int64_t width, std::int64_t height, std::uint64_t decoded_so_far) {
    if (width <= 0 || height <= 0) throw texture_error("the image is empty");
    if (std::uint64_t(width) * std::uint64_t(height) > budgets::limit(budgets::texture_texels))
        throw texture_error(std::to_string(width) + " x " + std::to_string(height) + " texels, " +
                            budgets::over(budgets::texture_texels));
    const std::uint64_t total = decoded_so_far + decoded_texture_bytes(width, height);
    if (total > budgets::limit(budgets::texture_memory))
        throw texture_error("decoded, it would bring the model's textures to " +
                            budgets::over(budgets::texture_memory, total));
}

}  // namespace

std::uint64_t decoded_texture_bytes(std::int64_t width, std::int64_t height) {
    // Four 16-bit channels a texel, each level half the one before (as make_texture halves).
    std::uint64_t total = 0;
    for (std::uint64_t w = std::uint64_t(width), h = std::uint64_t(height);; w = std::max<std::uint64_t>(1, w / 2),
                       h = std::max<std::uint64_t>(1, h / 2)) {
        total += w * h * 8;
        if (w == 1 && h == 1) break;
    }
    return total;
}

std::uint64_t decoded_texture_bytes(const texture& decoded) {
    std::uint64_t total = 0;
    for (const texture_level& level : decoded.levels) total += level.texels.size() * sizeof(std::uint16_t);
    return total;
}

texture decode_texture(const std::uint8_t* bytes, std::size_t size, std::uint64_t decoded_so_far, texel_values values) {
    if (size == 0 || size > std::size_t(INT_MAX)) throw texture_error("cannot decode the image: no data or too much");
    // A PNG's header is read here, since the decoder tells a huge one from garbage only by a
    // vague "unknown image type"; and its data is inflated once without being kept.
    if (std::optional<png_header> png = read_png_header(bytes, size)) {
        check_size(png->width, png->height, decoded_so_far);
        check_png_inflation(bytes, size, *png);
    }
    int width = 0, height = 0, channels = 0;
    // The size is known before a texel is decoded, so a huge image costs nothing.
    if (!stbi_info_from_memory(bytes, int(size), &width, &height, &channels))
        throw texture_error(std::string("cannot decode the image: ") + stbi_failure_reason());
    check_size(width, height, decoded_so_far);
    std::unique_ptr<stbi_uc, void (*)(void*)> texels(stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4),
                                                    stbi_image_free);
    if (!texels) throw texture_error(std::string("cannot decode the image: ") + stbi_failure_reason());
    return make_texture(width, height, texels.get(), values);
}

texture texture_from_bgra(int width, int height, const std::uint8_t* bgra, std::uint64_t decoded_so_far,
                          texel_values values) {
    check_size(width, height, decoded_so_far);
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    return make_texture(width, height, rgba.data(), values);
}

}  // namespace host
