#pragma once
// Reads big-endian fields and atoms from bytes in memory. Each atom's payload is read through
// a reader capped at that atom's size, so a child never reads past its parent. The first
// failure is kept and every read after it yields zeros, so a parser checks once per step.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quicktime/base_names.h"
#include "quicktime/four_char_code.h"

namespace quicktime {

class atom_reader;

struct atom {
    four_char_code type = 0;
    std::uint64_t offset = 0;  // of the header, in the file
    std::uint64_t size = 0;    // header included
    std::uint32_t header_size = 8;  // 16 with a 64-bit size
};

// Where an atom stands: only one at the top level may reach to the end of the file (size 0).
enum class atom_scope { top_level, inside_parent };

// The header of the atom whose bytes start at `bytes`, at `offset` in its file, with `left`
// bytes from there to the end of its parent (or file); `bytes` holds at least the smaller of
// left and 16. Refuses a size below 8, a 64-bit size below 16 and a size beyond `left`.
result<atom> read_atom_header(const std::uint8_t* bytes, std::uint64_t left, std::uint64_t offset, atom_scope scope);

class atom_reader {
public:
    // Reads size bytes at data, which sit at file_offset in their file; failures go to *first_failure.
    atom_reader(const std::uint8_t* data, std::size_t size, std::uint64_t file_offset,
                std::optional<error>* first_failure);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int16_t s16() { return std::int16_t(u16()); }
    std::int32_t s32() { return std::int32_t(u32()); }
    void skip(std::size_t count);
    std::vector<std::uint8_t> bytes(std::size_t count);
    std::vector<std::uint8_t> rest() { return bytes(remaining()); }

    std::size_t remaining() const { return failed() ? 0 : size_ - position_; }
    std::uint64_t offset() const { return file_offset_ + position_; }
    bool failed() const { return first_failure_->has_value(); }
    // Records a failure at the current position unless one is already recorded.
    void fail(const std::string& reason);
    void fail_at(std::uint64_t offset, const std::string& reason);

    // Reads the next child atom's header and returns its payload's reader in payload;
    // false at the end of this reader or after a failure.
    bool next_atom(atom& header, std::optional<atom_reader>& payload);
    // A table of count entries of entry_size bytes must fit in what is left.
    bool check_table(std::uint64_t count, std::size_t entry_size, const char* table_name);

private:
    bool take(std::size_t count);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint64_t file_offset_;
    std::optional<error>* first_failure_;
};

// What a reader of whole files reads from: a file, or bytes in memory.
class byte_source {
public:
    virtual ~byte_source() = default;
    virtual std::uint64_t size() const = 0;
    virtual status read_at(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
};

// A top-level atom's header read at offset; size 0 ("to the end of the file") is resolved.
result<atom> read_top_level_atom(const byte_source& source, std::uint64_t offset);

}  // namespace quicktime
