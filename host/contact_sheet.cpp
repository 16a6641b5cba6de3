/*
 * Shrinks frames with an integer box filter and lays them out row by row on one dark page, which
 * is saved as a PNG. The constructor fixes the scale, cell size and page size for good, so frames
 * must be added in grid order and have the size given there. Writing takes the page as it stands,
 * with cells not yet filled left dark.
 */
#include "host/contact_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/frame_encoding.h"
#include "host/scene_tree.h"
#include "quicktime/partial_file.h"

namespace host {

contact_sheet::contact_sheet(int rows, int columns, int frame_width, int frame_height, int max_thumbnail)
    : rows_(std::max(1, rows)), columns_(std::max(1, columns)) {
    frame_width = std::max(1, frame_width);
    frame_height = std::max(1, frame_height);
    // An integer box filter: the smallest factor that meets both bounds.
    int longer = std::max(frame_width, frame_height);
    // Division rounded up: a longer side of 640 with a maximum of 200 gives 4, so thumbnails of
    // 160.
    scale_ = std::max(1, (longer + max_thumbnail - 1) / max_thumbnail);
    auto fits = [&](int scale) {
        return std::int64_t(columns_) * (frame_width / scale + gap) <= max_sheet_side &&
               std::int64_t(rows_) * (frame_height / scale + gap) <= max_sheet_side;
    };
    while (scale_ < longer && !fits(scale_)) ++scale_;
    thumb_width_ = std::max(1, frame_width / scale_);
    thumb_height_ = std::max(1, frame_height / scale_);
    int width = int(std::min<std::int64_t>(max_sheet_side, std::int64_t(columns_) * (thumb_width_ + gap) + gap));
    int height = int(std::min<std::int64_t>(max_sheet_side, std::int64_t(rows_) * (thumb_height_ + gap) + gap));
    page_ = image_buffer(width, height, {0.05f, 0.05f, 0.06f});
}

void contact_sheet::add(const image_buffer& frame) {
    // Frames beyond the grid are counted but not drawn.
    int index = added_++;
    int row = index / columns_, column = index % columns_;
    if (row >= rows_) return;
    int left = gap + column * (thumb_width_ + gap), top = gap + row * (thumb_height_ + gap);
    for (int y = 0; y < thumb_height_; ++y)
        for (int x = 0; x < thumb_width_; ++x) {
            float r = 0, g = 0, b = 0;
            int count = 0;
            for (int sy = y * scale_; sy < std::min(frame.height, (y + 1) * scale_); ++sy)
                for (int sx = x * scale_; sx < std::min(frame.width, (x + 1) * scale_); ++sx) {
                    const host_pixel& p = frame.at(sx, sy);
                    r += p.r, g += p.g, b += p.b;
                    ++count;
                }
            // A frame smaller than announced can leave a box without pixels, which would divide by
            // zero, and a clamped page may cut cells off.
            if (count > 0 && page_.contains(left + x, top + y))
                page_.at(left + x, top + y) = {r / count, g / count, b / count};
        }
}

void contact_sheet::write(const std::string& path) const {
    std::vector<std::uint8_t> rgb = to_rgb8(page_);
    std::vector<std::uint8_t> png = encode_png(rgb.data(), page_.width, page_.height);
    auto partial = quicktime::partial_file::create(path);
    if (!partial) throw host_error(quicktime::describe(partial.failure()));
    quicktime::status failed = partial->out().write(png.data(), png.size());
    // A status that holds a value is a failure, so the file is committed only after a complete
    // write.
    if (!failed) failed = partial->commit();
    if (failed) throw host_error(path + ": " + failed->reason);
}

}  // namespace host
