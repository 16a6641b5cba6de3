/*
 * Logs each write into globals shared across tests, which reset returns to their defaults.
 */
#include "tests/recording_host/writer_double.h"

#include <sys/stat.h>

namespace writer_double {

std::vector<call> calls;
bool answer = true;
std::function<void()> on_call;

void reset() {
    calls.clear();
    answer = true;
    on_call = nullptr;
}

bool write(const char* temporary_path, const char* output_path, std::int16_t rows, std::int16_t columns) {
    struct stat status;
    calls.push_back(
        {temporary_path, output_path, rows, columns, stat(temporary_path, &status) == 0});
    // Runs after the call is recorded, so the hook can inspect calls.back().
    if (on_call) on_call();
    return answer;
}

}  // namespace writer_double
