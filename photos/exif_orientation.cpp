/*
 * Finds the orientation entry in the first directory of a TIFF block, then reads its value or
 * overwrites it with 1. Both operations go through one bounds-checked search, which notes where
 * the value stands and in which byte order, so that the writer can patch two bytes without parsing
 * again. The search keeps three results apart: an error for a malformed block, an empty optional
 * for a block without the tag, and the entry itself.
 */
#include "photos/exif_orientation.h"

#include <optional>

namespace photos {

namespace {

constexpr std::uint16_t orientation_tag = 0x0112, short_type = 3;
constexpr std::size_t entry_size = 12;

}  // namespace

// Values 5 to 8 include a quarter turn, so this comparison depends on the enum keeping its TIFF
// numbers.
bool swaps_sides(orientation o) { return std::uint8_t(o) >= 5; }

namespace {

// Where the orientation's value stands in the block, and the value; nothing when it has none.
struct orientation_entry {
    std::size_t value_at = 0;
    std::uint32_t value = 0;
    bool little = false;
};

base::result<std::optional<orientation_entry>> find_orientation(const std::vector<std::uint8_t>& tiff,
                                                               std::uint64_t base) {
    auto invalid = [&](const std::string& reason, std::uint64_t at) {
        return base::invalid_data(base + at, "Exif: " + reason);
    };
    if (tiff.size() < 8) return invalid("shorter than a TIFF header", 0);
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
    else return invalid("no TIFF byte order", 0);
    // Takes the most significant byte first: little-endian 2A 00 is read as 00, then 2A, giving
    // 42. It checks no bounds, so that is done before each call.
    auto number = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t byte = tiff[at + (little ? bytes - 1 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    };
    if (number(2, 2) != 42) return invalid("not a TIFF header", 2);
    const std::uint32_t directory = number(4, 4);
    // The 8-byte minimum above keeps size() - 2 from wrapping, and this test leaves room for the
    // directory's two-byte count.
    if (directory > tiff.size() - 2 || directory < 8) return invalid("the first directory lies outside the block", 4);
    const std::uint32_t count = number(directory, 2);
    // Counted against what is there before any entry is read.
    if (count > (tiff.size() - directory - 2) / entry_size)
        return invalid(std::to_string(count) + " entries do not fit in the block", directory);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * entry_size;
        if (number(entry, 2) != orientation_tag) continue;
        if (number(entry + 2, 2) != short_type || number(entry + 4, 4) != 1)
            return invalid("an orientation that is not one short number", entry);
        // A short fills the first two of the entry's four value bytes, in either byte order.
        return std::optional<orientation_entry>(orientation_entry{entry + 8, number(entry + 8, 2), little});
    }
    return std::optional<orientation_entry>();
}

}  // namespace

base::result<orientation> read_exif_orientation(const std::vector<std::uint8_t>& tiff, std::uint64_t base) {
    auto found = find_orientation(tiff, base);
    if (!found) return found.failure();
    if (!*found) return orientation::as_stored;
    const std::uint32_t value = (*found)->value;
    return value >= 1 && value <= 8 ? orientation(value) : orientation::as_stored;
}

bool set_upright(std::vector<std::uint8_t>& tiff) {
    auto found = find_orientation(tiff, 0);
    if (!found || !*found) return false;
    const orientation_entry& entry = **found;
    // Little-endian keeps the low byte first: 06 00 becomes 01 00, while big-endian 00 06 becomes
    // 00 01.
    tiff[entry.value_at + (entry.little ? 0 : 1)] = 1;
    tiff[entry.value_at + (entry.little ? 1 : 0)] = 0;
    return true;
}

}  // namespace photos
