#pragma once
// Builds big-endian bytes in memory, with atoms whose sizes are filled in when they end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quicktime/four_char_code.h"

namespace quicktime {

class byte_writer {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        u8(std::uint8_t(value >> 8));
        u8(std::uint8_t(value));
    }
    void u32(std::uint32_t value) {
        u16(std::uint16_t(value >> 16));
        u16(std::uint16_t(value));
    }
    void u64(std::uint64_t value) {
        u32(std::uint32_t(value >> 32));
        u32(std::uint32_t(value));
    }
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
        std::uint32_t size = std::uint32_t(bytes_.size() - start);
        for (int i = 0; i < 4; ++i) bytes_[start + i] = std::uint8_t(size >> (24 - 8 * i));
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
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

}  // namespace quicktime
