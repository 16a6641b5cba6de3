#pragma once
// Every limit that bounds what an input may cost, stated once: its value, what it bounds, and
// the environment variable that raises it. A refusal names all three, so a user who trusts an
// input knows what to change. Beneath every folder of ours, so that any layer may use it.
#include <cstdint>
#include <string>
#include <vector>

namespace budgets {

struct budget {
    const char* variable;  // GYROLUME_..., which sets the limit in place of the default
    const char* what;      // what is bounded, after "the limit of N UNIT for"
    const char* unit;      // "bytes", "triangles", ...
    std::uint64_t default_limit;
};

// Decoded texture bytes of one model in all (each texture with its chain of mipmaps).
extern const budget texture_memory;
// The texels of one texture.
extern const budget texture_texels;
// A texture file's bytes, or those a data: URI holds.
extern const budget texture_file_bytes;
// One texture's bytes once inflated (a PNG's image data), however small its header claims it is.
extern const budget texture_inflated_bytes;
// Triangles in one model, as its file claims them before the model library reads it and as
// the library hands them over.
extern const budget model_triangles;
// Processor seconds of the process that reads one model file (the model library runs there).
extern const budget model_reading_seconds;
// The address space of the process that reads one model file.
extern const budget model_reading_memory;
// Nesting of one model's nodes (and of a glTF file's JSON).
extern const budget model_depth;
// The worker threads a capture starts besides its own.
extern const budget worker_threads;
// One movie that gyrolume view reads whole, to make a page or a web folder of it.
extern const budget view_movie_bytes;
// The frames embedded in one page.
extern const budget view_page_frame_bytes;
// One frame as gyrolume view decodes it (four bytes a pixel).
extern const budget view_frame_bytes;
// The decoded frames the player of a page by gyrolume view keeps ahead of the view (four bytes a pixel).
extern const budget player_cache_bytes;
// One picture file that convert or view takes as a view.
extern const budget picture_file_bytes;
// The pixels of one picture, decoded as 8-bit RGB.
extern const budget picture_pixels;
// The marker segments before a JPEG's first scan.
extern const budget jpeg_segments;
// The scans of one JPEG that is decoded.
extern const budget jpeg_scans;
// The processor seconds that decoding one picture takes.
extern const budget picture_decoding_seconds;
// The chunks of one PNG file.
extern const budget png_chunks;
// The entries of one folder of pictures.
extern const budget picture_folder_entries;
// The depth samples of the cameras a capture keeps with its movie, over all its views.
extern const budget view_depth_samples;
// One file of hotspots that gyrolume view places on a page.
extern const budget hotspot_file_bytes;
// The hotspots of one such file.
extern const budget hotspot_count;

// Every budget, for the manual page and docs/limits.md.
const std::vector<const budget*>& all();

// The limit in force: the environment variable's value when set (a whole number, with an
// optional K, M or G for binary multiples), otherwise the default. A value that is not such a
// number is refused with std::invalid_argument, naming the variable.
std::uint64_t limit(const budget& which);

// "more than the limit of 16777216 texels for one texture (GYROLUME_TEXTURE_TEXELS raises it)"
std::string over(const budget& which);
// "AMOUNT UNIT, " + over(which)
std::string over(const budget& which, std::uint64_t amount);

}  // namespace budgets
