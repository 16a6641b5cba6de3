#pragma once
// A QuickTime movie in memory: the movie atom's content as plain records. Sample data stay in
// their files; the tables say where. What the library does not interpret is kept as raw bytes
// and written back unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "quicktime/four_char_code.h"

namespace quicktime {

// An atom kept whole: its type and the bytes after its header.
struct raw_atom {
    four_char_code type = 0;
    std::vector<std::uint8_t> payload;
};

using user_data = std::vector<raw_atom>;  // items in file order; several of one type are allowed

// Fixed-point 3×3 transformation as stored: a, b, u, c, d, v, x, y, w.
using matrix = std::array<std::int32_t, 9>;
constexpr matrix identity_matrix = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

struct edit {
    std::uint64_t track_duration = 0;  // in movie time units
    std::int64_t media_time = 0;       // -1 for an empty edit
    std::int32_t media_rate = 0x10000;
};

struct data_reference {
    four_char_code type = codes::alis;
    std::uint32_t flags = 1;  // version and flags; flag bit 0: the data are in the movie's own file
    std::vector<std::uint8_t> data;
};

struct time_to_sample_run {
    std::uint32_t count = 0;
    std::uint32_t duration = 0;
};

struct sample_to_chunk_run {
    std::uint32_t first_chunk = 1;  // 1-based, as stored
    std::uint32_t samples_per_chunk = 0;
    std::uint32_t description_index = 1;  // 1-based
};

struct sample_table {
    std::vector<std::vector<std::uint8_t>> descriptions;  // whole stsd entries, size and format included
    std::vector<time_to_sample_run> times;
    std::vector<sample_to_chunk_run> chunk_runs;
    std::uint32_t constant_size = 0;  // 0: sizes holds one size per sample
    std::uint32_t sample_count = 0;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint64_t> chunk_offsets;
    bool wide_offsets = false;  // read from co64 rather than stco
    std::vector<raw_atom> other;  // stss, ctts, ...: kept in order
};

struct media {
    std::uint8_t header_version = 0;
    std::uint64_t creation_time = 0, modification_time = 0;
    std::uint32_t time_scale = 600;
    std::uint64_t duration = 0;
    std::uint16_t language = 0, quality = 0;
    four_char_code handler_type = codes::vide;  // the media type, as in the hdlr's subtype
    std::vector<std::uint8_t> handler;          // the whole mdia hdlr payload
    raw_atom media_header;                      // vmhd, smhd, gmhd, ... as found
    std::vector<std::uint8_t> data_handler;     // the minf hdlr payload; empty when absent
    std::vector<data_reference> references;
    sample_table samples;
    std::vector<raw_atom> other_media, other_information;  // unknown mdia and minf children
    std::string home_path;  // the file that self references mean
};

struct track {
    std::uint8_t header_version = 0;
    std::uint32_t flags = 0x3;  // enabled, in movie
    std::uint64_t creation_time = 0, modification_time = 0;
    std::uint32_t id = 1;
    std::uint64_t duration = 0;  // in movie time units
    std::int16_t layer = 0, alternate_group = 0, volume = 0;
    matrix transform = identity_matrix;
    std::int32_t width = 0, height = 0;  // 16.16 fixed
    bool has_edits = false;
    std::vector<edit> edits;
    media content;
    bool has_user_data = false;
    user_data items;
    std::vector<raw_atom> other;  // tref, clip, matt, load, ...
};

struct movie {
    std::uint8_t header_version = 0;
    std::uint64_t creation_time = 0, modification_time = 0;
    std::uint32_t time_scale = 600;
    std::uint64_t duration = 0;
    std::int32_t preferred_rate = 0x10000;
    std::int16_t preferred_volume = 0x100;
    matrix transform = identity_matrix;
    std::uint32_t preview_time = 0, preview_duration = 0, poster_time = 0;
    std::uint32_t selection_time = 0, selection_duration = 0, current_time = 0;
    std::uint32_t next_track_id = 1;
    std::vector<track> tracks;
    bool has_user_data = false;
    user_data items;
    std::vector<raw_atom> other;  // unknown moov children
};

constexpr std::uint32_t track_enabled = 0x1;

// A new, empty media of the given type with the header, handlers and a self reference that
// QuickTime gives a new media.
media new_media(four_char_code media_type, std::uint32_t time_scale);

// The movie atom, moov header included.
std::vector<std::uint8_t> build_movie_atom(const movie& description);

}  // namespace quicktime
