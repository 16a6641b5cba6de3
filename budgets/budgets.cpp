#include "budgets/budgets.h"

#include <cstdlib>
#include <stdexcept>

namespace budgets {

constexpr std::uint64_t mib = std::uint64_t(1) << 20;

// A 4096 x 4096 texture with its mipmaps takes about 180 MB: a few of them, not dozens.
const budget texture_memory{"GYROLUME_TEXTURE_MEMORY", "decoded textures in all", "bytes", 1024 * mib};
const budget texture_texels{"GYROLUME_TEXTURE_TEXELS", "one texture", "texels", 4096 * 4096};
const budget texture_file_bytes{"GYROLUME_TEXTURE_FILE_BYTES", "one texture file", "bytes", 256 * mib};
// The raw rows of a 4096 x 4096 PNG of 16-bit RGBA, and a little over.
const budget texture_inflated_bytes{"GYROLUME_TEXTURE_INFLATED_BYTES", "one texture's inflated data", "bytes",
                                    130 * mib};
const budget model_triangles{"GYROLUME_MODEL_TRIANGLES", "one model", "triangles", 20'000'000};
// A model of 10 million triangles reads in under 10 processor seconds (bench/model_reading): the
// limit leaves a slow machine sixty times that, and ends an endless loop in the model library.
const budget model_reading_seconds{"GYROLUME_MODEL_SECONDS", "reading one model", "processor seconds", 600};
// A model of 10 million triangles takes 3.6 GiB there: room for one at the triangle and texture
// budgets, and a bound on a file that would take the machine's memory.
const budget model_reading_memory{"GYROLUME_MODEL_MEMORY", "the process that reads one model", "bytes of address space",
                                  std::uint64_t(16) * 1024 * mib};
// The model library reads nodes recursively: far below what its stack holds, far above any real model.
const budget model_depth{"GYROLUME_MODEL_DEPTH", "the nesting of one model's nodes", "levels", 256};
const budget worker_threads{"GYROLUME_THREADS", "the worker threads of a capture", "threads", 256};
const budget view_movie_bytes{"GYROLUME_VIEW_MOVIE_BYTES", "a movie that gyrolume view reads", "bytes", 4096 * mib};
const budget view_page_frame_bytes{"GYROLUME_VIEW_PAGE_BYTES", "the frames of one page", "bytes", 256 * mib};
// The largest frame a capture writes (16,777,216 pixels), decoded.
const budget view_frame_bytes{"GYROLUME_VIEW_FRAME_BYTES", "one decoded frame", "bytes", 64 * mib};
// Written into the page it makes: the player keeps what was in force then, wherever it plays.
const budget player_cache_bytes{"GYROLUME_PLAYER_CACHE_BYTES", "the decoded frames a page's player keeps", "bytes",
                                256 * mib};
const budget picture_file_bytes{"GYROLUME_PICTURE_FILE_BYTES", "one picture file", "bytes", 256 * mib};
// A 61-megapixel camera's frame fits, at 240 MB decoded.
const budget picture_pixels{"GYROLUME_PICTURE_PIXELS", "one picture", "pixels", 80'000'000};
// Cameras write a dozen or two.
const budget jpeg_segments{"GYROLUME_JPEG_SEGMENTS", "the segments before a JPEG's first scan", "segments", 1024};
// Progressive encoders write ten or so; every scan is another pass over the whole picture.
const budget jpeg_scans{"GYROLUME_JPEG_SCANS", "the scans of one JPEG that is decoded", "scans", 64};
// A well-formed JPEG of 80 megapixels, the pixel budget's, decodes in under a processor second:
// the limit leaves a slow machine thirty times that, and ends a file made to repeat itself.
const budget picture_decoding_seconds{"GYROLUME_DECODE_SECONDS", "decoding one picture", "processor seconds", 30};
// A camera-sized PNG has a few hundred.
const budget png_chunks{"GYROLUME_PNG_CHUNKS", "one PNG file", "chunks", 100'000};
const budget picture_folder_entries{"GYROLUME_FOLDER_ENTRIES", "one folder of pictures", "entries", 100'000};
// A grid of 72 by 37 views of 1920x1080 holds 11 M at an eighth of the frames' size a side.
const budget view_depth_samples{"GYROLUME_VIEW_DEPTH_SAMPLES", "the depth images of one movie's view cameras",
                                "samples", 64 * mib};
// A few dozen points of a product, each with a label and a link, take a few kilobytes.
const budget hotspot_file_bytes{"GYROLUME_HOTSPOT_FILE_BYTES", "one hotspots file", "bytes", mib};
// Each is placed in every view of the page's description.
const budget hotspot_count{"GYROLUME_HOTSPOTS", "the hotspots of one page", "hotspots", 256};

const std::vector<const budget*>& all() {
    static const std::vector<const budget*> every = {
        &texture_memory,     &texture_texels,        &texture_file_bytes,   &texture_inflated_bytes,
        &model_triangles,    &model_reading_seconds, &model_reading_memory, &model_depth,
        &worker_threads,     &view_movie_bytes,      &view_page_frame_bytes, &view_frame_bytes,
        &player_cache_bytes, &picture_file_bytes,    &picture_pixels,       &jpeg_segments,
        &jpeg_scans,         &picture_decoding_seconds, &png_chunks,  &picture_folder_entries, &view_depth_samples,
        &hotspot_file_bytes, &hotspot_count,
    };
    return every;
}

std::uint64_t limit(const budget& which) {
    const char* text = std::getenv(which.variable);
    if (!text || !*text) return which.default_limit;
    std::uint64_t value = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (value > (UINT64_MAX - 9) / 10) throw std::invalid_argument(std::string(which.variable) + "=" + text + ": too large");
        value = value * 10 + std::uint64_t(*at - '0');
    }
    int shift = 0;
    if (at != text && (*at == 'K' || *at == 'k')) shift = 10, ++at;
    else if (at != text && (*at == 'M' || *at == 'm')) shift = 20, ++at;
    else if (at != text && (*at == 'G' || *at == 'g')) shift = 30, ++at;
    if (at == text || *at != '\0')
        throw std::invalid_argument(std::string(which.variable) + "=" + text +
                                    ": expected a whole number, with K, M or G for binary multiples");
    if (shift && value > (UINT64_MAX >> shift)) throw std::invalid_argument(std::string(which.variable) + "=" + text + ": too large");
    return value << shift;
}

std::string over(const budget& which) {
    return std::string("more than the limit of ") + std::to_string(limit(which)) + " " + which.unit + " for " +
           which.what + " (" + which.variable + " raises it)";
}

std::string over(const budget& which, std::uint64_t amount) {
    return std::to_string(amount) + " " + which.unit + ", " + over(which);
}

}  // namespace budgets
