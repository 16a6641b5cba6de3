#include "quicktime/atom_reader.h"

#include <cstring>

namespace quicktime {

atom_reader::atom_reader(const std::uint8_t* data, std::size_t size, std::uint64_t file_offset,
                         std::optional<error>* first_failure)
    : data_(data), size_(size), file_offset_(file_offset), first_failure_(first_failure) {}

void atom_reader::fail_at(std::uint64_t offset, const std::string& reason) {
    if (!failed()) *first_failure_ = invalid_data(offset, reason);
}

void atom_reader::fail(const std::string& reason) { fail_at(offset(), reason); }

bool atom_reader::take(std::size_t count) {
    if (failed()) return false;
    if (count > size_ - position_) {
        fail("needs " + std::to_string(count) + " bytes, " + std::to_string(size_ - position_) + " left");
        return false;
    }
    return true;
}

std::uint8_t atom_reader::u8() {
    if (!take(1)) return 0;
    return data_[position_++];
}

std::uint16_t atom_reader::u16() {
    if (!take(2)) return 0;
    std::uint16_t value = std::uint16_t((data_[position_] << 8) | data_[position_ + 1]);
    position_ += 2;
    return value;
}

std::uint32_t atom_reader::u32() {
    if (!take(4)) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | data_[position_ + i];
    position_ += 4;
    return value;
}

std::uint64_t atom_reader::u64() {
    std::uint64_t high = u32();
    return (high << 32) | u32();
}

void atom_reader::skip(std::size_t count) {
    if (take(count)) position_ += count;
}

std::vector<std::uint8_t> atom_reader::bytes(std::size_t count) {
    if (!take(count)) return {};
    std::vector<std::uint8_t> out(data_ + position_, data_ + position_ + count);
    position_ += count;
    return out;
}

bool atom_reader::check_table(std::uint64_t count, std::size_t entry_size, const char* table_name) {
    if (failed()) return false;
    if (count > remaining() / entry_size) {
        fail(std::string(table_name) + " claims " + std::to_string(count) + " entries, room for " +
             std::to_string(remaining() / entry_size));
        return false;
    }
    return true;
}

bool atom_reader::next_atom(atom& header, std::optional<atom_reader>& payload) {
    payload.reset();
    if (failed() || position_ == size_) return false;
    std::uint64_t start = offset();
    std::size_t left = size_ - position_;
    if (left < 8) {
        fail("atom header needs 8 bytes, " + std::to_string(left) + " left");
        return false;
    }
    std::uint64_t size = u32();
    header.type = u32();
    header.offset = start;
    std::size_t header_size = 8;
    if (size == 1) {
        if (left < 16) {
            fail_at(start, "64-bit atom header needs 16 bytes, " + std::to_string(left) + " left");
            return false;
        }
        size = u64();
        header_size = 16;
        if (size < 16) {
            fail_at(start, "atom '" + code_text(header.type) + "' has 64-bit size " + std::to_string(size) +
                               ", below 16");
            return false;
        }
    } else if (size < 8) {
        fail_at(start, "atom '" + code_text(header.type) + "' has size " + std::to_string(size) + ", below 8");
        return false;
    }
    if (size > left) {
        fail_at(start, "atom '" + code_text(header.type) + "' of " + std::to_string(size) +
                           " bytes is larger than the " + std::to_string(left) + " bytes left in its parent");
        return false;
    }
    header.size = size;
    payload.emplace(data_ + position_, std::size_t(size) - header_size, offset(), first_failure_);
    position_ += std::size_t(size) - header_size;
    return true;
}

result<atom> read_top_level_atom(const byte_source& source, std::uint64_t offset) {
    std::uint64_t left = source.size() - offset;
    if (left < 8) return invalid_data(offset, "atom header needs 8 bytes, " + std::to_string(left) + " left");
    std::uint8_t bytes[16];
    if (status failed = source.read_at(offset, bytes, 8)) return *failed;
    auto be32 = [&](int at) {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    };
    atom header;
    header.offset = offset;
    header.type = be32(4);
    std::uint64_t size = be32(0);
    if (size == 0) {
        size = left;  // the last atom, up to the end of the file
    } else if (size == 1) {
        if (left < 16)
            return invalid_data(offset, "64-bit atom header needs 16 bytes, " + std::to_string(left) + " left");
        if (status failed = source.read_at(offset + 8, bytes + 8, 8)) return *failed;
        size = (std::uint64_t(be32(8)) << 32) | be32(12);
        if (size < 16)
            return invalid_data(offset, "atom '" + code_text(header.type) + "' has 64-bit size " +
                                            std::to_string(size) + ", below 16");
    } else if (size < 8) {
        return invalid_data(offset, "atom '" + code_text(header.type) + "' has size " + std::to_string(size) +
                                        ", below 8");
    }
    if (size > left)
        return invalid_data(offset, "atom '" + code_text(header.type) + "' of " + std::to_string(size) +
                                        " bytes is larger than the " + std::to_string(left) +
                                        " bytes left in the file");
    header.size = size;
    return header;
}

}  // namespace quicktime
