#pragma once
// Builds big-endian bytes in memory, with atoms whose sizes are filled in when they end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quicktime/big_endian.h"
#include "quicktime/four_char_code.h"

namespace quicktime {

class byte_writer {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) { field(value, 2); }
    void u32(std::uint32_t value) { field(value, 4); }
    void u64(std::uint64_t value) { field(value, 8); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void bytes(const std::vector<std::uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void bytes(const void* data, std::size_t count) {
        auto* first = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + count);
    }

    // An atom's 32-bit size is written by end_atom; atoms nest.
    void begin_atom(four_char_code type) {
        open_.push_back(bytes_.size());
        u32(0);
        u32(type);
    }
    void end_atom() {
        std::size_t start = open_.back();
        open_.pop_back();
        write_big_endian(&bytes_[start], bytes_.size() - start, 4);
    }
    // begin_atom followed by the version byte and the 24 flag bits.
    void begin_full_atom(four_char_code type, std::uint8_t version, std::uint32_t flags) {
        begin_atom(type);
        u32((std::uint32_t(version) << 24) | (flags & 0xffffff));
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void field(std::uint64_t value, int width) {
        bytes_.resize(bytes_.size() + std::size_t(width));
        write_big_endian(&bytes_[bytes_.size() - std::size_t(width)], value, width);
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

}  // namespace quicktime
