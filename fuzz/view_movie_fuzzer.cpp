// Makes a page of a movie from arbitrary bytes: the nodes read, the frames kept or decoded with
// libavcodec, the page written. Every fault must come back as an error.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include "viewer/view_page.h"

namespace {

// Counts what the page writer writes, and keeps none of it.
class null_buffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    auto view = viewer::read_view_movie(bytes);
    if (!view) return 0;
    null_buffer buffer;
    std::ostream out(&buffer);
    viewer::write_view_page(*view, "fuzz.mov", out);
    return 0;
}
