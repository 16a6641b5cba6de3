/*
 * Lays out a grid of thumbnails on one page of RGB bytes and saves it as a PNG. The constructor
 * fixes the reduction factor and the page size and paints the page dark; each added frame is then
 * box-filtered straight into its own cell, and writing encodes whatever the page holds by then. No
 * lock guards the page, so writing must wait until the adding threads are done.
 */
#include "host/movie_output/contact_sheet.h"

#include <algorithm>

#include "host/movie_output/frame_encoding.h"
#include "host/host_error.h"
#include "quicktime/partial_file.h"

namespace host {

namespace {
constexpr host_pixel dark{0.05f, 0.05f, 0.06f};  // where no view is
}

contact_sheet::contact_sheet(int rows, int columns, int frame_width, int frame_height, int max_thumbnail)
    : rows_(std::max(1, rows)), columns_(std::max(1, columns)) {
    frame_width = std::max(1, frame_width);
    frame_height = std::max(1, frame_height);
    // An integer box filter: the smallest factor that meets both bounds.
    int longer = std::max(frame_width, frame_height);
    // Rounds up, so that the longer side never exceeds the bound: 1920 × 1080 at 160 gives 12,
    // hence 160 × 90.
    scale_ = std::max(1, (longer + max_thumbnail - 1) / max_thumbnail);
    // The products are 64-bit because a large grid could overflow int. With 102 columns of
    // 1920-pixel frames, factor 12 needs 102 · 162 = 16524 pixels, over the 16384 allowed, so the
    // factor grows to 13: 102 · 149 = 15198.
    auto fits = [&](int scale) {
        return std::int64_t(columns_) * (frame_width / scale + gap) <= max_sheet_side &&
               std::int64_t(rows_) * (frame_height / scale + gap) <= max_sheet_side;
    };
    while (scale_ < longer && !fits(scale_)) ++scale_;
    thumb_width_ = std::max(1, frame_width / scale_);
    thumb_height_ = std::max(1, frame_height / scale_);
    width_ = int(std::min<std::int64_t>(max_sheet_side, std::int64_t(columns_) * (thumb_width_ + gap) + gap));
    height_ = int(std::min<std::int64_t>(max_sheet_side, std::int64_t(rows_) * (thumb_height_ + gap) + gap));
    const std::vector<host_pixel> dark_line(std::size_t(width_), dark);
    page_.resize(std::size_t(width_) * std::size_t(height_) * 3);
    for (int y = 0; y < height_; ++y) to_rgb8(dark_line.data(), dark_line.size(), &page_[std::size_t(y) * width_ * 3]);
}

void contact_sheet::add(int index, const image_buffer& frame) {
    if (index < 0) return;
    // With 3 columns, index 7 lands in row 2, column 1.
    int row = index / columns_, column = index % columns_;
    if (row >= rows_) return;
    int left = gap + column * (thumb_width_ + gap), top = gap + row * (thumb_height_ + gap);
    // The thumbnail's part of the page, which a huge grid may cut off at its edges.
    const int across = std::min(thumb_width_, width_ - left), down = std::min(thumb_height_, height_ - top);
    if (across <= 0 || down <= 0) return;
    std::vector<host_pixel> line(static_cast<std::size_t>(across));
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x) {
            float r = 0, g = 0, b = 0;
            int count = 0;
            for (int sy = y * scale_; sy < std::min(frame.height, (y + 1) * scale_); ++sy)
                for (int sx = x * scale_; sx < std::min(frame.width, (x + 1) * scale_); ++sx) {
                    // Samples are averaged as linear light, before to_rgb8 applies the tone curve
                    // and sRGB.
                    const host_pixel& p = frame.at(sx, sy);
                    r += p.r, g += p.g, b += p.b;
                    ++count;
                }
            // A frame smaller than the sheet was laid out for leaves some boxes without samples;
            // they stay dark instead of dividing by zero.
            line[x] = count > 0 ? host_pixel{r / count, g / count, b / count} : dark;
        }
        to_rgb8(line.data(), line.size(), &page_[(std::size_t(top + y) * width_ + left) * 3]);
    }
}

void contact_sheet::write(const std::string& path) const {
    // Encoding comes before the file is created, so an encoder failure touches nothing on disk.
    std::vector<std::uint8_t> png = encode_png(page_.data(), width_, height_);
    auto partial = quicktime::partial_file::create(path);
    if (!partial) throw host_error(base::describe(partial.failure()));
    base::status failed = partial->out().write(png.data(), png.size());
    // A status is true when it holds a failure; commit runs only after a complete write.
    if (!failed) failed = partial->commit();
    if (failed) throw host_error(path + ": " + failed->reason);
}

}  // namespace host
