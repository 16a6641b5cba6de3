#pragma once
// Reads the first movie of a QuickTime movie file: the movie atom wherever it stands among
// the top-level atoms, every size, count and offset checked against the file.
#include <cstdint>
#include <string>
#include <vector>

#include "quicktime/atom_reader.h"
#include "quicktime/base_names.h"
#include "quicktime/file.h"
#include "quicktime/movie.h"

namespace quicktime {

// The largest movie atom the library loads: its sample tables stay in memory.
constexpr std::uint64_t max_movie_atom_size = std::uint64_t(256) << 20;

result<movie> read_movie_file(const std::string& path);
// The same from a file already open for reading.
result<movie> read_movie_file(const file& opened);
// The same from a file's bytes in memory; home_path is what self references name.
result<movie> read_movie_bytes(const std::vector<std::uint8_t>& bytes, const std::string& home_path);
result<movie> read_movie(const byte_source& source, const std::string& home_path);

// The movie atom's payload at file_offset parsed on its own; data_size is the length of the
// file that self-referenced chunks must lie in.
result<movie> parse_movie_atom(const std::uint8_t* payload, std::size_t size, std::uint64_t file_offset,
                               std::uint64_t data_size, const std::string& home_path);

}  // namespace quicktime
