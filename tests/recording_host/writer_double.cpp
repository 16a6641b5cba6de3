#include "tests/recording_host/writer_double.h"

#include <sys/stat.h>

#include "qtvr/object_movie_writer.h"

namespace writer_double {

std::vector<call> calls;
bool answer = true;
std::function<void()> on_call;

void reset() {
    calls.clear();
    answer = true;
    on_call = nullptr;
}

}  // namespace writer_double

bool write_object_movie(const char* temporary_path, const char* output_path, std::int16_t rows, std::int16_t columns) {
    struct stat status;
    writer_double::calls.push_back(
        {temporary_path, output_path, rows, columns, stat(temporary_path, &status) == 0});
    if (writer_double::on_call) writer_double::on_call();
    return writer_double::answer;
}
