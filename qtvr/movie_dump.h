#pragma once
// What a movie holds, in words: its tracks and, for an object movie, its record and controller
// type. One routine serves gyrolume info and the tests.
#include <string>

#include "quicktime/movie.h"

enum class dump_format { text, json };

std::string dump_movie(const quicktime::movie& m, const std::string& path, dump_format format);
