// Opens a movie from arbitrary bytes; a movie that opens must write back to a movie atom that
// opens again to the same movie.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtvr/movie_dump.h"
#include "quicktime/movie_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    auto m = quicktime::read_movie_bytes(bytes, "fuzz.mov");
    if (!m) return 0;
    qtvr::dump_movie(*m, "fuzz.mov", qtvr::dump_format::json);
    std::vector<std::uint8_t> rebuilt = quicktime::build_movie_atom(*m);
    auto again = quicktime::parse_movie_atom(rebuilt.data() + 8, rebuilt.size() - 8, 8, bytes.size(), "fuzz.mov");
    if (!again) __builtin_trap();
    if (quicktime::build_movie_atom(*again) != rebuilt) __builtin_trap();
    return 0;
}
