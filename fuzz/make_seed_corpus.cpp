// Writes the fuzzers' seed corpora: movies of this library's own making and forged ones, good
// and damaged. Usage: make_seed_corpus OPEN_MOVIE_FOLDER CONVERT_FOLDER [VIEW_MOVIE_FOLDER]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quicktime/linear_movie_writer.h"
#include "tests/support/qtvr_forge.h"

namespace {

using namespace quicktime_forge;

void save(const std::string& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
}

// A file that cannot be opened gives empty bytes, not an error.
bytes load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer works on a file, so the movie is made at the scratch path, read back and removed,
// which lets the next call use the same path. If the writer cannot be created the result is empty.
bytes linear_movie(const std::string& scratch, int frames, std::uint32_t duration) {
    quicktime::linear_movie_format format;
    format.width = 16;
    format.height = 8;
    auto writer = quicktime::linear_movie_writer::create(scratch, format);
    if (!writer) return {};
    for (int i = 0; i < frames; ++i) {
        // Each frame differs in length and content: six frames have 8 to 13 bytes, filled with 0
        // to 5.
        bytes frame(8 + i, std::uint8_t(i));
        writer->append_sample(frame.data(), frame.size(), duration);
    }
    // The movie must be finished before it is read back, or the bytes loaded would not be the
    // complete file.
    writer->finish(duration);
    bytes content = load(scratch);
    std::filesystem::remove(scratch);
    return content;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_seed_corpus OPEN_MOVIE_FOLDER CONVERT_FOLDER [VIEW_MOVIE_FOLDER]\n");
        return 2;
    }
    std::string open_folder = argv[1], convert_folder = argv[2];
    std::filesystem::create_directories(open_folder);
    std::filesystem::create_directories(convert_folder);

    std::vector<std::pair<std::string, bytes>> movies;
    movies.push_back({"linear_6", linear_movie(open_folder + "/scratch.mov", 6, 60)});
    // A duration of 70000 does not fit in 16 bits.
    movies.push_back({"linear_1", linear_movie(open_folder + "/scratch.mov", 1, 70000)});
    forged_movie forged;
    movies.push_back({"forged", forged.file()});
    // The same object is changed further; the plain movie above was already turned into bytes, so
    // it keeps its form.
    forged.movie_first = true;
    forged.wide_media_data = true;
    forged.wide_offsets = true;
    movies.push_back({"forged_wide_movie_first", forged.file()});
    forged_movie constant;
    constant.sample_data = bytes(60, 1);
    // A sample size other than zero in stsz applies to all samples, so no table of sizes follows:
    // 3 samples of 20 bytes fill the 60 bytes of data. The second chunk starts at 40, after two of
    // them.
    constant.stsz = full_atom("stsz", 0, cat({be32(20), be32(3)}));
    constant.chunks = {0, 40};
    constant.extra_movie = atom("free", zeros(4));
    movies.push_back({"forged_constant_sizes", constant.file()});
    forged_movie damaged;
    damaged.chunks = {0, 3000};
    movies.push_back({"damaged_chunk", damaged.file()});

    for (const auto& [name, content] : movies) {
        save(open_folder + "/" + name, content);
        // The conversion fuzzer takes rows and columns from the first four bytes, big-endian, and
        // the movie from the rest. A grid of 2 x 3 matches the six frames of linear_6.
        save(convert_folder + "/" + name, cat({be16(2), be16(3), content}));
    }
    if (argc == 4) {
        // The page builder reads the same movies, and QuickTime VR 2 ones of one node and of two.
        const std::string view_folder = argv[3];
        std::filesystem::create_directories(view_folder);
        for (const auto& [name, content] : movies) save(view_folder + "/" + name, content);
        qtvr_forge::movie nodes;
        save(view_folder + "/qtvr_object", nodes.file());
        // The first file was saved with the forge's own nodes; this one has an object and a
        // panorama, and opens at the second.
        nodes.nodes = {{1, "Teapot", "obje"}, {2, "Lobby", "pano"}};
        nodes.default_node = 2;
        save(view_folder + "/qtvr_object_and_panorama", nodes.file());
    }
    return 0;
}
