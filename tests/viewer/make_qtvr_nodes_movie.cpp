// Forges a QuickTime VR 2 movie of two nodes, an object node "Teapot" and a panorama node "Lobby",
// from the Photo-JPEG frames of a linear movie, as multi-node authoring tools laid them out.
//
//   make_qtvr_nodes_movie OUT.mov FRAMES.mov COLUMNS ROWS object|panorama
//
// The last argument names the node the movie opens at.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_places.h"
#include "tests/support/qtvr_forge.h"
#include "tests/support/test_files.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.mov FRAMES.mov COLUMNS ROWS object|panorama\n", argv[0]);
        return 2;
    }
    const auto source = quicktime_testing::read_bytes(argv[2]);
    auto linear = quicktime::read_movie_bytes(source, argv[2]);
    if (!linear || linear->tracks.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], linear ? "no track" : base::describe(linear.failure()).c_str());
        return 1;
    }
    auto places = quicktime::sample_places(linear->tracks.front(), source.size());
    if (!places) {
        std::fprintf(stderr, "%s: %s\n", argv[2], base::describe(places.failure()).c_str());
        return 1;
    }
    qtvr_forge::movie forged;
    forged.frames.clear();
    for (const quicktime::sample_place& place : *places)
        forged.frames.emplace_back(source.begin() + std::ptrdiff_t(place.offset),
                                   source.begin() + std::ptrdiff_t(place.offset + place.size));
    forged.columns = std::uint32_t(std::atoi(argv[3]));
    forged.rows = std::uint32_t(std::atoi(argv[4]));
    forged.pans[2] = 0;
    forged.tilts[2] = 30;
    forged.nodes = {{1, "Teapot", "obje"}, {2, "Lobby", "pano"}};
    forged.default_node = std::string(argv[5]) == "panorama" ? 2 : 1;
    quicktime_testing::write_bytes(argv[1], forged.file());
    return 0;
}
