// Makes a page of a movie from arbitrary bytes: the nodes read, the frames kept or decoded with
// libavcodec, the page written. Every fault must come back as an error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewer/view_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    auto view = viewer::read_view_movie(bytes);
    if (!view) return 0;
    viewer::write_view_page(*view, "fuzz.mov", [](std::string_view) { return true; });
    return 0;
}
