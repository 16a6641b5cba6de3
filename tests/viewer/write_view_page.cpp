// Writes the player page for a movie with the same page writer that `gyrolume view` uses.
//   write_view_page MOVIE PAGE.html
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "viewer/view_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MOVIE PAGE.html\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return 1;
  }
  const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(argv[2], std::ios::binary);
  out << gyrolume::make_view_page(movie, argv[1]);
  return out.good() ? 0 : 1;
}
