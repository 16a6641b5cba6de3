/*
 * Compares an object movie on disk with the grid it should have, in steps that each return their
 * reason at once. The movie's atoms must be readable, then describe a single node with a grid and
 * images, then agree in rows, columns, frame size and number of samples. Last, the places of the
 * samples are held against the file's size. The order matters, since later steps use what the
 * earlier ones have shown to be there.
 */
#include "cli/existing_movie.h"

#include <sys/stat.h>

#include "qtvr/object_nodes.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_places.h"

namespace gyrolume_cli {

namespace {

std::string grid_words(int rows, int columns, int width, int height) {
    return std::to_string(rows) + " rows x " + std::to_string(columns) + " columns of " + std::to_string(width) + "x" +
           std::to_string(height);
}

}  // namespace

std::string whole_movie_refusal(const std::string& path, const movie_grid& grid) {
    auto movie = quicktime::read_movie_file(path);
    if (!movie) return base::describe(movie.failure());
    // An object movie of ours keeps its grid in 'NAVG', which needs nothing but the movie's atoms.
    auto nodes = qtvr::read_view_nodes(*movie, {});
    if (!nodes) return path + ": " + base::describe(nodes.failure());
    if (nodes->nodes.size() != 1 || !nodes->nodes.front().grid || !nodes->nodes.front().images)
        return path + ": not an object movie of one node";
    const qtvr::view_node& node = nodes->nodes.front();
    // Width and height are 16.16 fixed point, so the shift drops the fraction: a stored 4194304 is
    // 64 pixels.
    const int width = node.images->width >> 16, height = node.images->height >> 16;
    const std::string asked = grid_words(grid.rows, grid.columns, grid.width, grid.height);
    if (node.grid->rows != grid.rows || node.grid->columns != grid.columns || width != grid.width || height != grid.height)
        return path + ": holds " + grid_words(node.grid->rows, node.grid->columns, width, height) + ", not the " + asked +
               " asked for";
    if (node.sample_count != std::uint32_t(grid.rows) * std::uint32_t(grid.columns))
        return path + ": holds " + std::to_string(node.sample_count) + " views of the " + asked;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return path + ": cannot be read";
    auto places = quicktime::sample_places(*node.images, std::uint64_t(status.st_size));
    if (!places) return path + ": " + base::describe(places.failure());
    return "";
}

}  // namespace gyrolume_cli
