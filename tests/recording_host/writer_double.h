#pragma once
// Stands in for the object-movie writer: records each call, says what it found at the
// temporary path, and answers as the test chooses.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace writer_double {

struct call {
    std::string temporary_path, output_path;
    int rows, columns;
    bool temporary_movie_existed;
};

extern std::vector<call> calls;
// What write_object_movie answers: whether the object movie was written.
extern bool answer;
// Called inside each call, while the run still holds its dialogs.
extern std::function<void()> on_call;

void reset();

// The double itself, to hand to the command.
bool write(const char* temporary_path, const char* output_path, std::int16_t rows, std::int16_t columns);

}  // namespace writer_double
