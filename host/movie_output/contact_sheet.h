#pragma once
// Every view of a capture on one PNG page: row r, column c of the grid at row r, column c of
// the sheet, each view scaled down to a thumbnail. Views that never came stay dark.
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/image_buffer.h"

namespace host {

class contact_sheet {
public:
    // Thumbnails at most max_thumbnail pixels on their longer side, the sheet within
    // max_sheet_side pixels each way.
    contact_sheet(int rows, int columns, int frame_width, int frame_height, int max_thumbnail = 160);
    // The k-th frame of the capture goes to row k / columns, column k % columns. Frames of
    // different indices may be added on several threads at once: each has a place of its own.
    void add(int index, const image_buffer& frame);
    // Writes the PNG in one piece (a temporary file renamed), so a failure leaves nothing;
    // throws host_error naming the file.
    void write(const std::string& path) const;

    int width() const { return width_; }
    int height() const { return height_; }
    // The page as it will be written: 8-bit RGB, three bytes a pixel, rows top to bottom.
    const std::vector<std::uint8_t>& page() const { return page_; }
    int thumbnail_width() const { return thumb_width_; }
    int thumbnail_height() const { return thumb_height_; }

    static constexpr int max_sheet_side = 16384;
    static constexpr int gap = 2;

private:
    int rows_, columns_;
    int scale_;
    int thumb_width_, thumb_height_;
    int width_, height_;
    // Kept in the bytes it is written in, a quarter of the memory of the frames' pixels.
    std::vector<std::uint8_t> page_;
};

}  // namespace host
