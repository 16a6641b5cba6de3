/*
 * Reads fields and atom headers from a bounded run of bytes and turns a read past the end into a
 * recorded error. Field reads go through take, which checks the room but moves nothing; the caller
 * advances the position afterwards. The error slot belongs to the caller and is shared with the
 * readers that next_atom hands out, so a failure in a child stops its parent too. read_atom_header
 * decodes headers both for children in memory and for top-level atoms fetched from a byte_source.
 */
#include "quicktime/atom_reader.h"

#include <cstring>

#include "quicktime/big_endian.h"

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
    // position_ stays at or below size_, so the subtraction cannot wrap, whereas position_ + count
    // could for a huge count.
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
    std::uint16_t value = std::uint16_t(read_big_endian(data_ + position_, 2));
    position_ += 2;
    return value;
}

std::uint32_t atom_reader::u32() {
    if (!take(4)) return 0;
    std::uint32_t value = std::uint32_t(read_big_endian(data_ + position_, 4));
    position_ += 4;
    return value;
}

std::uint64_t atom_reader::u64() {
    // The high half is read in its own statement because the order of two u32 calls within one
    // expression is not fixed.
    std::uint64_t high = u32();
    return (high << 32) | u32();
}

void atom_reader::skip(std::size_t count) {
    if (take(count)) position_ += count;
}

std::vector<std::uint8_t> atom_reader::bytes(std::size_t count) {
    // Checked before the vector is made, so a corrupt count costs no allocation.
    if (!take(count)) return {};
    std::vector<std::uint8_t> out(data_ + position_, data_ + position_ + count);
    position_ += count;
    return out;
}

bool atom_reader::check_table(std::uint64_t count, std::size_t entry_size, const char* table_name) {
    if (failed()) return false;
    // Dividing avoids the overflow that count * entry_size could have. With 10 bytes left and
    // entries of 4, up to 2 entries pass. entry_size must not be 0.
    if (count > remaining() / entry_size) {
        fail(std::string(table_name) + " claims " + std::to_string(count) + " entries, room for " +
             std::to_string(remaining() / entry_size));
        return false;
    }
    return true;
}

bool atom_reader::next_atom(atom& header, std::optional<atom_reader>& payload) {
    // Emptied first, so a false return leaves no reader from the previous atom behind.
    payload.reset();
    if (failed() || position_ == size_) return false;
    std::size_t left = size_ - position_;
    auto read = read_atom_header(data_ + position_, left, offset(), atom_scope::inside_parent);
    if (!read) {
        fail_at(read.failure().offset, read.failure().reason);
        return false;
    }
    header = *read;
    // The atom's size includes its header: 24 bytes with a 16-byte header leave a payload of 8.
    payload.emplace(data_ + position_ + header.header_size, std::size_t(header.size) - header.header_size,
                    header.offset + header.header_size, first_failure_);
    // Moves past the whole atom now, however much of the payload the caller goes on to read.
    position_ += std::size_t(header.size);
    return true;
}

result<atom> read_atom_header(const std::uint8_t* bytes, std::uint64_t left, std::uint64_t offset, atom_scope scope) {
    if (left < 8) return invalid_data(offset, "atom header needs 8 bytes, " + std::to_string(left) + " left");
    atom header;
    header.offset = offset;
    header.type = four_char_code(read_big_endian(bytes + 4, 4));
    std::uint64_t size = read_big_endian(bytes, 4);
    // Sizes 0 and 1 have special meanings and must be tested before the check for less than 8.
    // Inside a parent, 0 falls through to that check and is refused.
    if (size == 0 && scope == atom_scope::top_level) {
        size = left;  // the last atom, up to the end of the file
    } else if (size == 1) {
        if (left < 16)
            return invalid_data(offset, "64-bit atom header needs 16 bytes, " + std::to_string(left) + " left");
        size = read_big_endian(bytes + 8, 8);
        header.header_size = 16;
        if (size < 16)
            return invalid_data(offset, "atom '" + code_text(header.type) + "' has 64-bit size " +
                                            std::to_string(size) + ", below 16");
    } else if (size < 8) {
        return invalid_data(offset, "atom '" + code_text(header.type) + "' has size " + std::to_string(size) +
                                        ", below 8");
    }
    // Since the size cannot exceed left, next_atom can narrow it to size_t without loss.
    if (size > left)
        return invalid_data(offset, "atom '" + code_text(header.type) + "' of " + std::to_string(size) +
                                        " bytes is larger than the " + std::to_string(left) + " bytes left in " +
                                        (scope == atom_scope::top_level ? "the file" : "its parent"));
    header.size = size;
    return header;
}

result<atom> read_top_level_atom(const byte_source& source, std::uint64_t offset) {
    // offset must not lie beyond the end of the source, or this wraps around.
    std::uint64_t left = source.size() - offset;
    std::uint8_t bytes[16] = {};
    if (left >= 8) {
        // With 8 to 15 bytes left only 8 are fetched, which is enough, as bytes 8 to 15 are looked
        // at only when left is at least 16. Below 8 nothing is fetched and read_atom_header
        // reports the short header.
        if (status failed = source.read_at(offset, bytes, left < 16 ? 8 : 16)) return *failed;
    }
    return read_atom_header(bytes, left, offset, atom_scope::top_level);
}

}  // namespace quicktime
