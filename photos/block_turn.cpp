#include "photos/block_turn.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "host/render/worker_pool.h"
#include "photos/byte_source.h"
#include "photos/jpeg_markers.h"

namespace photos {

namespace {

constexpr std::uint8_t dht = 0xc4, dqt = 0xdb, dri = 0xdd, sof0 = 0xc0, restart0 = 0xd0, end_of_image = 0xd9;

// The natural (row by row) index of each coefficient in zigzag order.
constexpr std::uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

unsigned big_endian_16(const std::uint8_t* bytes) { return unsigned(bytes[0]) << 8 | bytes[1]; }

// What a turn does to the picture's blocks and to the coefficients in each.
struct block_move {
    bool transpose = false;            // x and y swap (before any mirroring)
    bool mirror_x = false, mirror_y = false;  // of the picture after the transposition
};

std::optional<block_move> move_of(orientation turn) {
    switch (turn) {
        case orientation::as_stored: return std::nullopt;
        case orientation::mirrored: return block_move{false, true, false};
        case orientation::half_turn: return block_move{false, true, true};
        case orientation::half_turn_mirrored: return block_move{false, false, true};
        case orientation::transposed: return block_move{true, false, false};
        case orientation::quarter_clockwise: return block_move{true, true, false};
        case orientation::transversed: return block_move{true, true, true};
        case orientation::quarter_anticlockwise: return block_move{true, false, true};
    }
    return std::nullopt;
}

// A Huffman table of a DHT segment, for reading codes and for writing them.
struct huffman_table {
    bool defined = false;
    std::uint16_t fast[512] = {};  // by the next 9 bits: length << 8 | symbol; 0 for a longer code
    std::int32_t max_code[17] = {};  // the largest code of each length, -1 for none
    std::int32_t first_index[17] = {};  // symbol index of a code of each length, less that code
    std::uint8_t symbols[256] = {};
    std::uint16_t code[256] = {};
    std::uint8_t length[256] = {};  // 0: the symbol has no code
    // For passing over AC codes: by the next 10 bits, where a code and its value's bits fit in
    // them, symbol << 16 | the coefficients it advances (63 for the end of the block) << 8 | bits;
    // 0 otherwise.
    std::uint32_t skip[1024] = {};
};

// Builds the table from a DHT's 16 counts and its symbols; false for a table libjpeg refuses:
// codes that do not fit, or a DC table of a size beyond 15.
bool build_table(const std::uint8_t* counts, const std::uint8_t* symbols, std::size_t total, bool dc,
                 huffman_table& table) {
    table = huffman_table{};
    if (dc && std::any_of(symbols, symbols + total, [](std::uint8_t symbol) { return symbol > 15; })) return false;
    std::copy_n(symbols, total, table.symbols);
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        table.first_index[bits] = std::int32_t(index) - std::int32_t(code);
        for (unsigned i = 0; i < counts[bits - 1]; ++i, ++index, ++code) {
            if (code >= (1u << bits)) return false;  // more codes than the length has
            const std::uint8_t symbol = symbols[index];
            if (table.length[symbol] != 0) return false;  // a symbol coded twice
            table.code[symbol] = std::uint16_t(code);
            table.length[symbol] = std::uint8_t(bits);
            if (bits <= 9)
                for (std::uint32_t low = 0; low < (1u << (9 - bits)); ++low)
                    table.fast[code << (9 - bits) | low] = std::uint16_t(bits << 8 | symbol);
            const int run = symbol >> 4, size = symbol & 15;
            const int total = bits + size, advance = size ? run + 1 : run == 15 ? 16 : 63;
            if (!dc && total <= 10 && size <= 10)
                for (std::uint32_t low = 0; low < (1u << (10 - bits)); ++low)
                    table.skip[code << (10 - bits) | low] = std::uint32_t(symbol) << 16 | std::uint32_t(advance) << 8 |
                                                            std::uint32_t(total);
        }
        table.max_code[bits] = counts[bits - 1] ? std::int32_t(code) - 1 : -1;
        // The codes of a length must fit in its bits, the one of all ones left out, as libjpeg has it.
        if (code >= (1u << bits)) return false;
        code <<= 1;
    }
    table.defined = true;
    return true;
}

// Reads entropy-coded bits, 0xff 0x00 read as 0xff; at a marker it reads zeros and stops there.
// It knows where each of the last eight bytes it took stands, so that the place of the next bit
// can be noted, and read from again later.
class bit_reader {
public:
    bit_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Starts reading at byte `at`, skipping `bit` bits of it.
    void seek(std::size_t at, int bit) {
        position_ = at;
        buffer_ = 0;
        count_ = 0;
        taken_ = real_ = 0;
        at_marker_ = false;
        fill();
        skip(bit);
    }
    std::uint32_t peek(int bits) {
        if (count_ < bits) fill();
        return std::uint32_t(buffer_ >> (64 - bits));
    }
    void skip(int bits) {
        if (count_ < bits) fill();
        buffer_ <<= bits;
        count_ -= bits;
    }
    // The next bit's place: its byte (as 29 bits) and the bits of that byte before it; false
    // where it is in the zeros read at a marker.
    bool place(std::uint32_t& at) {
        if (count_ == 0) fill();  // the next bit's byte taken
        const std::uint64_t consumed = taken_ * 8 - std::uint64_t(count_);
        const std::uint64_t byte = consumed / 8;
        if (byte >= real_) return false;
        const std::size_t where = places_[byte & 7];
        if (where >= (std::size_t(1) << 29)) return false;
        at = std::uint32_t(where << 3 | (consumed & 7));
        return true;
    }
    // Whether every bit read came from the data, and fewer than eight of it are left unread:
    // the end of an interval, whose last byte is padded with ones.
    bool ends_whole() const {
        const std::uint64_t consumed = taken_ * 8 - std::uint64_t(count_);
        return consumed <= real_ * 8 && real_ * 8 - consumed < 8;
    }
    // Where the next byte not yet taken stands: a marker's first 0xff at an interval's end.
    std::size_t position() const { return position_; }

private:
    void fill() {
        // Eight bytes at once where none of them is 0xff, the most of the time.
        if (!at_marker_ && size_ - position_ >= 8 && position_ <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + position_, 8);
            word = __builtin_bswap64(word);
            const std::uint64_t inverse = ~word;
            if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
                const int bytes = (64 - count_) / 8;
                buffer_ |= (word >> (64 - 8 * bytes)) << (64 - 8 * bytes - count_);
                for (int i = 0; i < bytes; ++i) places_[(taken_ + std::uint64_t(i)) & 7] = position_ + std::size_t(i);
                position_ += std::size_t(bytes);
                taken_ += std::uint64_t(bytes);
                real_ += std::uint64_t(bytes);
                count_ += 8 * bytes;
                return;
            }
        }
        while (count_ <= 56) {
            std::uint64_t byte = 0;
            if (!at_marker_ && position_ < size_) {
                const std::uint8_t b = data_[position_];
                if (b != 0xff || (position_ + 1 < size_ && data_[position_ + 1] == 0x00)) {
                    places_[taken_ & 7] = position_;
                    position_ += b == 0xff ? 2 : 1;
                    byte = b;
                    ++real_;
                } else {
                    at_marker_ = true;
                }
            }
            buffer_ |= byte << (56 - count_);
            count_ += 8;
            ++taken_;
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint64_t buffer_ = 0;  // the next bits from the top
    int count_ = 0;
    std::uint64_t taken_ = 0, real_ = 0;  // bytes put in the buffer, and those of them from the data
    std::size_t places_[8] = {};
    bool at_marker_ = false;
};

[[gnu::always_inline]] inline int decode_symbol(bit_reader& reader, const huffman_table& table) {
    if (const std::uint16_t entry = table.fast[reader.peek(9)]) {
        reader.skip(entry >> 8);
        return entry & 0xff;
    }
    for (int bits = 10; bits <= 16; ++bits) {
        const std::int32_t code = std::int32_t(reader.peek(bits));
        if (code <= table.max_code[bits]) {
            reader.skip(bits);
            return table.symbols[table.first_index[bits] + code];
        }
    }
    return -1;
}

[[gnu::always_inline]] inline int receive_extend(bit_reader& reader, int bits) {
    if (bits == 0) return 0;
    const int value = int(reader.peek(bits));
    reader.skip(bits);
    return value < (1 << (bits - 1)) ? value - (1 << bits) + 1 : value;
}

// The counts of the symbols a picture's blocks code, by table: DC tables 0 to 3, AC 0 to 3.
using symbol_counts = std::array<std::array<std::uint64_t, 256>, 8>;

// Reads one block's codes for its DC difference, counting its symbols. False for codes that do
// not make a block.
[[gnu::always_inline]] inline bool read_block(bit_reader& reader, const huffman_table& dc, const huffman_table& ac,
                                              int& dc_difference, std::uint64_t* dc_counts, std::uint64_t* ac_counts) {
    const int size = decode_symbol(reader, dc);
    if (size < 0 || size > 11) return false;
    ++dc_counts[size];
    dc_difference = receive_extend(reader, size);
    for (int k = 1; k < 64;) {
        // Most codes and their values at one look.
        if (const std::uint32_t entry = ac.skip[reader.peek(10)]) {
            reader.skip(int(entry & 0xff));
            ++ac_counts[entry >> 16];
            const int advance = int(entry >> 8 & 0xff);
            if (advance == 63) break;
            k += advance;
            if (k > 64) return false;
            continue;
        }
        const int symbol = decode_symbol(reader, ac);
        if (symbol < 0) return false;
        ++ac_counts[symbol];
        const int run = symbol >> 4, bits = symbol & 15;
        if (bits == 0) {
            if (run != 15) break;  // the end of the block
            k += 16;
            if (k > 64) return false;
            continue;
        }
        k += run;
        if (k > 63 || bits > 10) return false;
        reader.skip(bits);
        ++k;
    }
    return true;
}

// Where a turn puts each coefficient of a block, both in zigzag order, and its sign there.
struct coefficient_move {
    std::uint8_t to[64];
    std::int8_t sign[64];
};

// Reads one block's AC coefficients (its DC difference passed over) into `turned` where the
// turn puts them, each set bit of `present` one there. False for codes that do not make a block.
inline bool read_turned_block(bit_reader& reader, const huffman_table& dc, const huffman_table& ac,
                              const coefficient_move& move, std::int16_t* turned, std::uint64_t& present) {
    const int size = decode_symbol(reader, dc);
    if (size < 0 || size > 11) return false;
    reader.skip(size);
    present = 0;
    for (int k = 1; k < 64;) {
        // Most codes and their values at one look.
        const std::uint32_t next = reader.peek(10);
        if (const std::uint32_t entry = ac.skip[next]) {
            const int total = int(entry & 0xff), advance = int(entry >> 8 & 0xff), bits = int(entry >> 16 & 15);
            reader.skip(total);
            if (advance == 63) break;
            k += advance;
            if (k > 64) return false;
            if (bits) {
                const int raw = int(next >> (10 - total)) & ((1 << bits) - 1);
                const int value = raw < (1 << (bits - 1)) ? raw - (1 << bits) + 1 : raw;
                const int at = move.to[k - 1];
                turned[at] = std::int16_t(move.sign[k - 1] * value);
                present |= std::uint64_t(1) << at;
            }
            continue;
        }
        const int symbol = decode_symbol(reader, ac);
        if (symbol < 0) return false;
        const int run = symbol >> 4, bits = symbol & 15;
        if (bits == 0) {
            if (run != 15) break;
            k += 16;
            if (k > 64) return false;
            continue;
        }
        k += run;
        if (k > 63 || bits > 10) return false;
        const int value = receive_extend(reader, bits);
        turned[move.to[k]] = std::int16_t(move.sign[k] * value);
        present |= std::uint64_t(1) << move.to[k];
        ++k;
    }
    return true;
}

// Writes entropy-coded bits, 0xff followed by a stuffed 0x00.
class bit_writer {
public:
    // Up to 32 bits at once.
    void put(std::uint32_t bits, int count) {
        buffer_ = buffer_ << count | (bits & std::uint32_t((std::uint64_t(1) << count) - 1));
        count_ += count;
        if (count_ >= 32) flush(32);
    }
    // Pads the last byte with ones, as an interval ends, and writes what is left.
    void pad() {
        if (count_ % 8) put((1u << (8 - count_ % 8)) - 1, 8 - count_ % 8);
        flush(count_);
    }
    std::vector<std::uint8_t> out;

private:
    // Writes `bits` (a multiple of 8) of the oldest bits, four bytes at once where none is 0xff.
    void flush(int bits) {
        const std::uint32_t word = bits ? std::uint32_t(buffer_ >> (count_ - bits)) << (32 - bits) : 0;
        const std::uint32_t inverse = ~word;
        if (bits == 32 && ((inverse - 0x01010101u) & ~inverse & 0x80808080u) == 0) {
            const std::uint8_t bytes[4] = {std::uint8_t(word >> 24), std::uint8_t(word >> 16), std::uint8_t(word >> 8),
                                           std::uint8_t(word)};
            out.insert(out.end(), bytes, bytes + 4);
        } else {
            for (int i = 0; i < bits / 8; ++i) {
                const std::uint8_t byte = std::uint8_t(word >> (24 - 8 * i));
                out.push_back(byte);
                if (byte == 0xff) out.push_back(0);
            }
        }
        count_ -= bits;
    }

    std::uint64_t buffer_ = 0;  // the bits not yet written, the newest lowest
    int count_ = 0;
};

int bit_size(int value) {
    const unsigned magnitude = unsigned(value < 0 ? -value : value);
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// Writes one turned block: its DC difference, then its AC coefficients (those of `present`,
// in zigzag order), which are set to zero again. False for a value beyond what baseline codes,
// or a symbol the tables have no code for.
inline bool write_turned_block(bit_writer& writer, std::int16_t* turned, std::uint64_t present, int dc_difference,
                               const huffman_table& dc, const huffman_table& ac) {
    const auto put_value = [&](int value, int size) { writer.put(std::uint32_t(value < 0 ? value - 1 : value), size); };
    const int dc_size = bit_size(dc_difference);
    if (dc_size > 11 || dc.length[dc_size] == 0) return false;
    writer.put(dc.code[dc_size], dc.length[dc_size]);
    if (dc_size) put_value(dc_difference, dc_size);
    int last = 0;
    for (std::uint64_t left = present; left; left &= left - 1) {
        const int k = __builtin_ctzll(left);
        const int value = turned[k];
        turned[k] = 0;
        for (int run = k - last - 1; run > 15; run -= 16) {
            if (ac.length[0xf0] == 0) return false;
            writer.put(ac.code[0xf0], ac.length[0xf0]);
        }
        const int size = bit_size(value), symbol = ((k - last - 1) & 15) << 4 | size;
        if (size > 10 || ac.length[symbol] == 0) return false;
        writer.put(std::uint32_t(ac.code[symbol]) << size | (std::uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1)),
                   ac.length[symbol] + size);
        last = k;
    }
    if (last < 63) {
        if (ac.length[0] == 0) return false;
        writer.put(ac.code[0], ac.length[0]);
    }
    return true;
}

// The code lengths of an optimal table for the symbols' counts, at most 16 bits, as libjpeg
// makes them (ITU T.81 K.2): `counts` gets the number of codes of each length, `symbols` the
// symbols by length. A count of one more symbol keeps any code from being all ones.
void optimal_table(const std::uint64_t* frequency, std::uint8_t (&counts)[16], std::vector<std::uint8_t>& symbols) {
    std::uint64_t freq[257];
    int size[257] = {}, others[257];
    std::copy_n(frequency, 256, freq);
    freq[256] = 1;
    std::fill_n(others, 257, -1);
    for (;;) {
        int c1 = -1, c2 = -1;
        // The smallest count, the largest symbol among equals; then the next smallest.
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && (c1 < 0 || freq[i] <= freq[c1])) c1 = i;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && i != c1 && (c2 < 0 || freq[i] <= freq[c2])) c2 = i;
        if (c2 < 0) break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        for (++size[c1]; others[c1] >= 0; ++size[c1]) c1 = others[c1];
        others[c1] = c2;
        for (++size[c2]; others[c2] >= 0; ++size[c2]) c2 = others[c2];
    }
    int bits[33] = {};
    for (int i = 0; i <= 256; ++i)
        if (size[i]) ++bits[std::min(size[i], 32)];
    for (int i = 32; i > 16; --i)
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    int longest = 16;
    while (bits[longest] == 0) --longest;
    bits[longest] -= 1;  // the code of the symbol added
    for (int i = 0; i < 16; ++i) counts[i] = std::uint8_t(bits[i + 1]);
    symbols.clear();
    for (int length = 1; length <= 32; ++length)
        for (int i = 0; i < 256; ++i)
            if (size[i] == length) symbols.push_back(std::uint8_t(i));
}

struct component {
    std::uint8_t id = 0, horizontal = 1, vertical = 1, table = 0;  // sampling factors, quantisation table
    std::uint8_t dc_table = 0, ac_table = 0;
    // The grid of blocks the scan codes (whole MCUs in an interleaved scan).
    std::uint32_t blocks_wide = 0, blocks_high = 0;
    std::vector<std::uint32_t> places;  // of each block's codes, row by row
    std::vector<std::int16_t> dc;       // each block's DC value
};

std::uint32_t ceiling(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

struct frame_grid {
    std::uint32_t mcus_wide = 0, mcus_high = 0;
};

// The MCUs of a picture and, in each component, its grid of blocks. One component alone is
// coded block by block whatever its sampling factors.
frame_grid grid_of(std::uint32_t width, std::uint32_t height, std::vector<component>& components) {
    const auto factor = [&](const component& c, bool across) {
        if (components.size() == 1) return 1;
        return int(across ? c.horizontal : c.vertical);
    };
    int most_across = 1, most_down = 1;
    for (const component& c : components) most_across = std::max(most_across, factor(c, true)),
                                          most_down = std::max(most_down, factor(c, false));
    frame_grid grid{ceiling(width, 8u * most_across), ceiling(height, 8u * most_down)};
    for (component& c : components) {
        c.blocks_wide = grid.mcus_wide * factor(c, true);
        c.blocks_high = grid.mcus_high * factor(c, false);
    }
    return grid;
}

// The quantisation table segment with each table transposed, as the coefficients are.
bool transposed_tables(std::vector<std::uint8_t>& segment) {
    std::size_t at = 4;
    while (at < segment.size()) {
        const int precision = segment[at] >> 4;
        const std::size_t entry = precision ? 2 : 1;
        if (precision > 1 || segment.size() - at - 1 < 64 * entry) return false;
        std::uint8_t natural[64][2], turned[64][2];
        for (int k = 0; k < 64; ++k) std::memcpy(natural[zigzag[k]], &segment[at + 1 + k * entry], entry);
        for (int n = 0; n < 64; ++n) std::memcpy(turned[(n % 8) * 8 + n / 8], natural[n], entry);
        for (int k = 0; k < 64; ++k) std::memcpy(&segment[at + 1 + k * entry], turned[zigzag[k]], entry);
        at += 1 + 64 * entry;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> turned_blocks(const std::vector<std::uint8_t>& jpeg, orientation turn) {
    const std::optional<block_move> move = move_of(turn);
    if (!move) return std::nullopt;
    auto header = read_jpeg_header(memory_source(jpeg));
    if (!header || !header->baseline() || (header->components != 1 && header->components != 3)) return std::nullopt;

    // The tables, the frame and the restart interval in force at the scan.
    huffman_table tables[2][4];
    std::uint32_t restart_interval = 0;
    std::vector<component> components;
    for (const jpeg_segment& s : header->segments) {
        const std::uint8_t* payload = jpeg.data() + s.offset + 4;
        const std::size_t size = std::size_t(s.size - 4);
        if (s.marker == dht) {
            for (std::size_t at = 0; at < size;) {
                if (size - at < 17) return std::nullopt;
                const int kind = payload[at] >> 4, id = payload[at] & 15;
                std::size_t total = 0;
                for (int i = 0; i < 16; ++i) total += payload[at + 1 + i];
                if (kind > 1 || id > 3 || total > 256 || size - at - 17 < total) return std::nullopt;
                if (!build_table(payload + at + 1, payload + at + 17, total, kind == 0, tables[kind][id]))
                    return std::nullopt;
                at += 17 + total;
            }
        } else if (s.marker == dri) {
            if (size != 2) return std::nullopt;
            restart_interval = big_endian_16(payload);
        } else if (s.marker == sof0) {
            // Checked by the header's reader: 6 bytes and 3 a component.
            for (std::size_t i = 0; i < header->components; ++i) {
                component c;
                c.id = payload[6 + 3 * i];
                c.horizontal = payload[7 + 3 * i] >> 4;
                c.vertical = payload[7 + 3 * i] & 15;
                c.table = payload[8 + 3 * i];
                if (c.horizontal < 1 || c.horizontal > 2 || c.vertical < 1 || c.vertical > 2 || c.table > 3)
                    return std::nullopt;
                components.push_back(c);
            }
        }
    }
    if (components.size() != header->components) return std::nullopt;

    // The one scan: every component, interleaved, the whole spectrum in one pass.
    const std::size_t scan = std::size_t(header->scan_offset);
    if (jpeg.size() - scan < 4) return std::nullopt;
    const std::size_t scan_length = big_endian_16(&jpeg[scan + 2]);
    if (scan_length != 6 + 2 * components.size() || jpeg.size() - scan - 2 < scan_length) return std::nullopt;
    const std::uint8_t* scan_header = &jpeg[scan + 4];
    if (scan_header[0] != components.size()) return std::nullopt;
    std::vector<std::size_t> order;  // the components in the scan's order
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::uint8_t id = scan_header[1 + 2 * i], selectors = scan_header[2 + 2 * i];
        std::size_t which = 0;
        while (which < components.size() && components[which].id != id) ++which;
        if (which == components.size() || std::find(order.begin(), order.end(), which) != order.end())
            return std::nullopt;
        component& c = components[which];
        c.dc_table = selectors >> 4;
        c.ac_table = selectors & 15;
        if (c.dc_table > 3 || c.ac_table > 3 || !tables[0][c.dc_table].defined || !tables[1][c.ac_table].defined)
            return std::nullopt;
        order.push_back(which);
    }
    const std::uint8_t* spectrum = scan_header + 1 + 2 * components.size();
    if (spectrum[0] != 0 || spectrum[1] != 63 || spectrum[2] != 0) return std::nullopt;

    // A turn that would bring a partial MCU to the top or the left edge loses its pixels.
    const std::uint32_t width = header->width, height = header->height;
    const frame_grid source = grid_of(width, height, components);
    std::uint32_t mcu_width = 8, mcu_height = 8;
    if (components.size() > 1)
        for (const component& c : components)
            mcu_width = std::max<std::uint32_t>(mcu_width, 8u * c.horizontal),
            mcu_height = std::max<std::uint32_t>(mcu_height, 8u * c.vertical);
    const bool whole_across = width % mcu_width == 0, whole_down = height % mcu_height == 0;
    // The source's right edge goes to the left when the picture mirrors across after the
    // transposition has put its columns in rows, and so on.
    const bool right_moves = move->transpose ? move->mirror_y : move->mirror_x;
    const bool bottom_moves = move->transpose ? move->mirror_x : move->mirror_y;
    if ((right_moves && !whole_across) || (bottom_moves && !whole_down)) return std::nullopt;

    // Each block's place and DC value, the codes read once in the scan's order (each restart
    // interval's in its own). Every block takes two bits at least: a picture claiming more than
    // its data holds is no picture.
    const std::size_t data_start = scan + 2 + scan_length;
    std::uint64_t blocks = 0;
    for (const component& c : components) blocks += std::uint64_t(c.blocks_wide) * c.blocks_high;
    if (blocks * 2 > std::uint64_t(jpeg.size() - data_start) * 8 || jpeg.size() - data_start >= (std::size_t(1) << 29))
        return std::nullopt;
    for (component& c : components) {
        c.places.resize(std::size_t(c.blocks_wide) * c.blocks_high);
        c.dc.resize(c.places.size());
    }
    const std::uint8_t* data = jpeg.data() + data_start;
    const std::size_t size = jpeg.size() - data_start;
    const std::uint64_t mcus = std::uint64_t(source.mcus_wide) * source.mcus_high;
    // Where each restart interval's codes begin, found by the markers alone, so that the
    // intervals are read at once on every core: each begins with the DC values predicted anew.
    const std::uint64_t intervals = restart_interval ? (mcus + restart_interval - 1) / restart_interval : 1;
    std::vector<std::size_t> starts = {0};
    for (std::size_t at = 0; starts.size() < intervals;) {
        const void* found = std::memchr(data + at, 0xff, size - at);
        if (!found) return std::nullopt;
        std::size_t code = std::size_t(static_cast<const std::uint8_t*>(found) - data) + 1;
        while (code < size && data[code] == 0xff) ++code;  // fill before a marker
        if (code == size) return std::nullopt;
        if (data[code] != 0x00 && data[code] != restart0 + (starts.size() - 1) % 8) return std::nullopt;
        if (data[code] != 0x00) starts.push_back(code + 1);
        at = code + 1;
    }
    // Reads one interval, which must end whole, at the marker that follows it: the next
    // interval's first byte, or the end of the image.
    const auto index_interval = [&](std::uint64_t interval, symbol_counts& counts) {
        bit_reader reader(data, size);
        reader.seek(starts[std::size_t(interval)], 0);
        std::array<int, 4> predicted{};
        const std::uint64_t first = restart_interval ? interval * restart_interval : 0;
        const std::uint64_t last = restart_interval ? std::min(mcus, first + restart_interval) : mcus;
        for (std::uint64_t mcu = first; mcu < last; ++mcu) {
            const auto mcu_x = std::uint32_t(mcu % source.mcus_wide), mcu_y = std::uint32_t(mcu / source.mcus_wide);
            for (const std::size_t which : order) {
                component& c = components[which];
                const std::uint32_t across = c.blocks_wide / source.mcus_wide, down = c.blocks_high / source.mcus_high;
                for (std::uint32_t y = 0; y < down; ++y)
                    for (std::uint32_t x = 0; x < across; ++x) {
                        const std::size_t block = std::size_t(mcu_y * down + y) * c.blocks_wide + mcu_x * across + x;
                        int difference = 0;
                        if (!reader.place(c.places[block]) ||
                            !read_block(reader, tables[0][c.dc_table], tables[1][c.ac_table], difference,
                                        counts[c.dc_table].data(), counts[4 + c.ac_table].data()))
                            return false;
                        predicted[which] += difference;
                        if (predicted[which] < -32768 || predicted[which] > 32767) return false;
                        c.dc[block] = std::int16_t(predicted[which]);
                    }
            }
        }
        const bool final = interval + 1 == intervals;
        if (!reader.ends_whole()) return false;
        std::size_t at = reader.position();
        if (at >= size || data[at] != 0xff) return false;
        while (at < size && data[at] == 0xff) ++at;
        if (at == size || data[at] != (final ? end_of_image : restart0 + interval % 8)) return false;
        return final || at + 1 == starts[std::size_t(interval) + 1];
    };
    host::worker_pool& pool = host::worker_pool::shared();
    const std::uint64_t chunks = std::min<std::uint64_t>(intervals, std::uint64_t(4 * (pool.worker_count() + 1)));
    std::vector<symbol_counts> counted(chunks);
    std::atomic<bool> unreadable{false};
    pool.run(int(chunks), pool.worker_count() + 1, [&](int chunk) {
        symbol_counts& counts = counted[std::size_t(chunk)];
        for (auto& table : counts) table.fill(0);
        for (std::uint64_t interval = std::uint64_t(chunk) * intervals / chunks;
             interval < std::uint64_t(chunk + 1) * intervals / chunks && !unreadable; ++interval)
            if (!index_interval(interval, counts)) unreadable = true;
    });
    if (unreadable) return std::nullopt;
    symbol_counts totals{};
    for (const symbol_counts& chunk : counted)
        for (std::size_t t = 0; t < 8; ++t)
            for (std::size_t i = 0; i < 256; ++i) totals[t][i] += chunk[t][i];

    // The turned picture's frame: its sides and each component's sampling factors swapped by a
    // transposition.
    const std::uint32_t turned_width = move->transpose ? height : width;
    const std::uint32_t turned_height = move->transpose ? width : height;
    std::vector<component> turned = components;
    for (component& c : turned) {
        if (move->transpose) std::swap(c.horizontal, c.vertical);
        c.places.clear();
        c.dc.clear();
    }
    const frame_grid target = grid_of(turned_width, turned_height, turned);
    // Where each turned block comes from: within the source's grid for every turn it makes.
    for (std::size_t i = 0; i < turned.size(); ++i) {
        const component& from = components[i];
        const component& to = turned[i];
        const std::uint32_t wide = move->transpose ? to.blocks_high : to.blocks_wide;
        const std::uint32_t high = move->transpose ? to.blocks_wide : to.blocks_high;
        if (wide > from.blocks_wide || high > from.blocks_high) return std::nullopt;
    }
    // Where each coefficient goes, and its sign: a transposition swaps u and v; a mirror negates
    // the odd frequencies across it.
    std::uint8_t zigzag_index[64];
    for (int k = 0; k < 64; ++k) zigzag_index[zigzag[k]] = std::uint8_t(k);
    coefficient_move coefficients{};
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const int from = zigzag_index[move->transpose ? u * 8 + v : v * 8 + u], to = zigzag_index[v * 8 + u];
            const bool negated = (move->mirror_x && (u & 1)) != (move->mirror_y && (v & 1));
            coefficients.to[from] = std::uint8_t(to);
            coefficients.sign[from] = negated ? -1 : 1;
        }

    // Bands of whole MCU rows, each a restart interval, written on every core at once.
    std::uint32_t rows = ceiling(target.mcus_high, std::uint32_t(4 * (pool.worker_count() + 1)));
    rows = std::max<std::uint32_t>(1, std::min<std::uint32_t>(rows, 65535 / target.mcus_wide));
    const std::uint32_t bands = ceiling(target.mcus_high, rows);
    std::atomic<bool> failed{false};
    // Tables for the turned blocks, optimal for the source's symbols, with a code for every
    // symbol besides: a turn changes the runs of zeros, and the DC differences.
    for (std::size_t t = 0; t < 8; ++t) {
        if (std::all_of(totals[t].begin(), totals[t].end(), [](std::uint64_t n) { return n == 0; })) continue;
        if (t < 4)
            for (int size = 0; size <= 11; ++size) ++totals[t][std::size_t(size)];
        else
            for (int symbol = 0; symbol < 256; ++symbol)
                if ((symbol & 15) != 0 ? (symbol & 15) <= 10 : symbol == 0x00 || symbol == 0xf0)
                    ++totals[t][std::size_t(symbol)];
    }
    huffman_table coding[2][4];
    std::vector<std::uint8_t> huffman = {0xff, dht, 0, 0};
    for (std::size_t t = 0; t < 8; ++t) {
        const bool ac = t >= 4;
        const std::size_t id = t % 4;
        if (std::all_of(totals[t].begin(), totals[t].end(), [](std::uint64_t n) { return n == 0; })) continue;
        std::uint8_t counts[16];
        std::vector<std::uint8_t> symbols;
        optimal_table(totals[t].data(), counts, symbols);
        if (!build_table(counts, symbols.data(), symbols.size(), !ac, coding[ac][id])) return std::nullopt;
        huffman.push_back(std::uint8_t((ac ? 0x10 : 0) | id));
        huffman.insert(huffman.end(), counts, counts + 16);
        huffman.insert(huffman.end(), symbols.begin(), symbols.end());
    }
    huffman[2] = std::uint8_t((huffman.size() - 2) >> 8);
    huffman[3] = std::uint8_t(huffman.size() - 2);

    std::vector<std::vector<std::uint8_t>> written(bands);
    // Each band's turned blocks in coding order, each read from where its codes begin.
    const auto write_band = [&](std::uint32_t band, bit_writer& writer) {
        bit_reader block_reader(jpeg.data() + data_start, jpeg.size() - data_start);
        std::array<int, 4> previous{};
        std::int16_t turned_block[64] = {};
        const std::uint32_t first = band * rows, last = std::min(first + rows, target.mcus_high);
        for (std::uint32_t mcu_y = first; mcu_y < last; ++mcu_y)
            for (std::uint32_t mcu_x = 0; mcu_x < target.mcus_wide; ++mcu_x)
                for (const std::size_t which : order) {
                    const component& from = components[which];
                    const component& to = turned[which];
                    const std::uint32_t across = to.blocks_wide / target.mcus_wide;
                    const std::uint32_t down = to.blocks_high / target.mcus_high;
                    const std::uint32_t wide = move->transpose ? from.blocks_high : from.blocks_wide;
                    const std::uint32_t high = move->transpose ? from.blocks_wide : from.blocks_high;
                    for (std::uint32_t y = 0; y < down; ++y)
                        for (std::uint32_t x = 0; x < across; ++x) {
                            // The turned block's place, back through the mirrors and the transposition.
                            std::uint32_t bx = mcu_x * across + x, by = mcu_y * down + y;
                            if (move->mirror_x) bx = wide - 1 - bx;
                            if (move->mirror_y) by = high - 1 - by;
                            if (move->transpose) std::swap(bx, by);
                            const std::size_t block = std::size_t(by) * from.blocks_wide + bx;
                            const std::uint32_t place = from.places[block];
                            block_reader.seek(place >> 3, int(place & 7));
                            std::uint64_t present = 0;
                            if (!read_turned_block(block_reader, tables[0][from.dc_table], tables[1][from.ac_table],
                                                   coefficients, turned_block, present))
                                return false;
                            const int difference = from.dc[block] - previous[which];
                            previous[which] = from.dc[block];
                            if (!write_turned_block(writer, turned_block, present, difference,
                                                    coding[0][to.dc_table], coding[1][to.ac_table]))
                                return false;
                        }
                }
        return true;
    };
    pool.run(int(bands), pool.worker_count() + 1, [&](int band) {
        bit_writer writer;
        // About the source's bytes for as many blocks: grown by doubling, a band would hold twice that.
        writer.out.reserve(std::size_t(double(jpeg.size() - data_start) * rows / target.mcus_high * 1.1) + 4096);
        if (failed || !write_band(std::uint32_t(band), writer)) return void(failed = true);
        writer.pad();
        written[std::size_t(band)] = std::move(writer.out);
    });
    if (failed) return std::nullopt;
    for (component& c : components) {
        std::vector<std::uint32_t>().swap(c.places);
        std::vector<std::int16_t>().swap(c.dc);
    }

    // The file: the segments in their order, the frame and the quantisation tables turned, the
    // restart interval of the bands; the scan's header; the bands between restart markers.
    std::size_t total = 2 + huffman.size() + 6 + scan_length + 2 + 2 + 2 * std::size_t(bands);
    for (const jpeg_segment& s : header->segments) total += std::size_t(s.size);
    for (const auto& band : written) total += band.size();
    std::vector<std::uint8_t> out;
    out.reserve(total);
    out.insert(out.end(), {0xff, 0xd8});
    for (const jpeg_segment& s : header->segments) {
        if (s.marker == dri || s.marker == dht) continue;
        std::vector<std::uint8_t> segment(jpeg.begin() + std::ptrdiff_t(s.offset),
                                          jpeg.begin() + std::ptrdiff_t(s.offset + s.size));
        if (s.marker == dqt && move->transpose && !transposed_tables(segment)) return std::nullopt;
        if (s.marker == sof0) {
            segment[5] = std::uint8_t(turned_height >> 8), segment[6] = std::uint8_t(turned_height);
            segment[7] = std::uint8_t(turned_width >> 8), segment[8] = std::uint8_t(turned_width);
            for (std::size_t i = 0; i < turned.size(); ++i)
                segment[11 + 3 * i] = std::uint8_t(turned[i].horizontal << 4 | turned[i].vertical);
        }
        out.insert(out.end(), segment.begin(), segment.end());
    }
    const std::uint32_t interval = rows * target.mcus_wide;
    out.insert(out.end(), huffman.begin(), huffman.end());
    out.insert(out.end(), {0xff, dri, 0, 4, std::uint8_t(interval >> 8), std::uint8_t(interval)});
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(scan), jpeg.begin() + std::ptrdiff_t(data_start));
    for (std::size_t band = 0; band < written.size(); ++band) {
        if (band > 0) out.insert(out.end(), {0xff, std::uint8_t(restart0 + (band - 1) % 8)});
        out.insert(out.end(), written[band].begin(), written[band].end());
        std::vector<std::uint8_t>().swap(written[band]);
    }
    out.insert(out.end(), {0xff, end_of_image});
    return out;
}

}  // namespace photos
