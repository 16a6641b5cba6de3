// A whole conversion of arbitrary bytes as the temporary movie; the first four bytes choose
// the grid. Whatever the bytes, the conversion ends with the temporary movie untouched and
// with no file but the output beside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qtvr/object_movie_writer.h"
#include "quicktime/big_endian.h"
#include "quicktime/movie_file_reader.h"
#include "win32/stand_in_control.h"

namespace {

std::string scratch_folder() {
    static std::string folder = [] {
        char name[] = "/tmp/gyrolume-convert-fuzz-XXXXXX";
        if (!mkdtemp(name)) __builtin_trap();
        win32_stand_in::set_beep_handler([](unsigned) {});
        return std::string(name);
    }();
    static const bool removed_at_exit = [] { return std::atexit([] { std::filesystem::remove_all(folder); }) == 0; }();
    (void)removed_at_exit;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::int16_t rows = std::int16_t(quicktime::read_big_endian(data, 2));
    std::int16_t columns = std::int16_t(quicktime::read_big_endian(data + 2, 2));
    std::string folder = scratch_folder();
    std::string temporary = folder + "/linear.mov", output = folder + "/object.mov";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 4), std::streamsize(size - 4));
    }
    bool written = qtvr::write_object_movie(temporary.c_str(), output.c_str(), rows, columns).written();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    if (files != (written ? 2u : 1u)) __builtin_trap();
    if (written && !quicktime::read_movie_file(output)) __builtin_trap();
    std::filesystem::remove(output);
    return 0;
}
