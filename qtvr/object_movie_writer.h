#pragma once
// Turns the linear movie of one capture into a QuickTime VR 1.0 object movie.
#include <cstdint>

// Builds the object movie at output_path from the frames of the movie at temporary_path,
// a grid of rows by columns views, and sounds the system's default beep in every case.
// Answers true when the object movie was written; the temporary movie is left in place.
bool write_object_movie(const char* temporary_path, const char* output_path, std::int16_t rows,
                        std::int16_t columns);
