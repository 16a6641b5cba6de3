#pragma once
// A baseline JPEG turned or mirrored losslessly in little memory. libjpeg-turbo's transform holds
// every DCT coefficient of the picture (two bytes a sample); this reads the entropy-coded data
// once to note where each block's codes begin and its DC value (six bytes a block; each restart
// interval on its own core, where the picture has them), then writes
// the turned picture block by block in its own order, reading each block's codes again from
// where they begin, its coefficients transposed and their signs turned as the turn moves them.
// The turned picture's rows of blocks are cut into restart intervals, each coded on every core
// at once with optimal Huffman tables made for it (the source's may lack codes for the symbols
// a turn makes); the quantisation tables are transposed with the blocks.
#include <cstdint>
#include <optional>
#include <vector>

#include "photos/exif_orientation.h"

namespace photos {

// The picture turned as `turn` asks to make it upright, every segment but the frame header and
// the tables (quantisation, Huffman, restart interval) copied as they are. Nothing when it is
// none this code turns, to be left to libjpeg-turbo: not baseline, not one scan of every
// component, sampling factors beyond 2, a damaged or odd entropy-coded stream, or a turn that
// would bring a partial block to the top or the left.
std::optional<std::vector<std::uint8_t>> turned_blocks(const std::vector<std::uint8_t>& jpeg, orientation turn);

}  // namespace photos
