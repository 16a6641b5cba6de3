#pragma once
// What a movie holds, in words: its tracks and, for an object movie, its record and controller
// type. One routine serves gyrolume info and the tests.
#include <functional>
#include <string>

#include "quicktime/movie.h"

namespace qtvr {

enum class dump_format { text, json };

// The name a decoding library gives a video codec; empty for a codec it does not know.
using codec_namer = std::function<std::string(quicktime::four_char_code codec)>;

// With a namer, each video track names its codec's decoder beside the code.
std::string dump_movie(const quicktime::movie& m, const std::string& path, dump_format format,
                       const codec_namer& name_codec = nullptr);

}  // namespace qtvr
