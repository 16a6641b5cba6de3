#include "photos/exif_capture_time.h"

#include "photos/jpeg_markers.h"

namespace photos {

namespace {

constexpr std::uint16_t exif_directory_tag = 0x8769, date_time_original = 0x9003, sub_sec_original = 0x9291;
constexpr std::uint16_t ascii_type = 2, long_type = 4;
constexpr std::size_t entry_size = 12;

// Bounded reads of a TIFF structure in its byte order: every offset checked against the block.
struct tiff_reader {
    const std::vector<std::uint8_t>& tiff;
    bool little = false;

    std::optional<std::uint32_t> number(std::size_t at, int bytes) const {
        if (at > tiff.size() || std::size_t(bytes) > tiff.size() - at) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | tiff[at + std::size_t(little ? bytes - 1 - i : i)];
        return value;
    }
    // The entry of `tag` in the directory at `directory`: where its type, count and value stand.
    std::optional<std::size_t> entry(std::size_t directory, std::uint16_t tag) const {
        const auto count = number(directory, 2);
        if (!count || *count > (tiff.size() - directory - 2) / entry_size) return std::nullopt;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::size_t at = directory + 2 + i * entry_size;
            if (number(at, 2) == tag) return at;
        }
        return std::nullopt;
    }
    // An ASCII entry's text, up to its first zero; its value inline when four bytes hold it.
    std::optional<std::string> text(std::size_t at) const {
        const auto type = number(at + 2, 2), count = number(at + 4, 4);
        if (type != ascii_type || !count || *count == 0) return std::nullopt;
        std::size_t start = at + 8;
        if (*count > 4) {
            const auto offset = number(at + 8, 4);
            if (!offset) return std::nullopt;
            start = *offset;
        }
        if (start > tiff.size() || *count > tiff.size() - start) return std::nullopt;
        std::string value(tiff.begin() + std::ptrdiff_t(start), tiff.begin() + std::ptrdiff_t(start + *count));
        return value.substr(0, value.find('\0'));
    }
};

}  // namespace

std::optional<std::string> read_capture_time(const std::vector<std::uint8_t>& tiff) {
    if (tiff.size() < 8) return std::nullopt;
    tiff_reader in{tiff, tiff[0] == 'I' && tiff[1] == 'I'};
    if (!in.little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
    const auto first = in.number(4, 4);
    if (in.number(2, 2) != 42u || !first) return std::nullopt;
    const auto pointer = in.entry(*first, exif_directory_tag);
    if (!pointer || in.number(*pointer + 2, 2) != long_type) return std::nullopt;
    const auto exif = in.number(*pointer + 8, 4);
    if (!exif || *exif < 8) return std::nullopt;
    const auto original = in.entry(*exif, date_time_original);
    if (!original) return std::nullopt;
    auto time = in.text(*original);
    // "YYYY:MM:DD HH:MM:SS", which cameras that do not know it fill with blanks or zeros.
    if (!time || time->size() != 19 || time->compare(0, 4, "0000") == 0 || (*time)[0] == ' ') return std::nullopt;
    if (const auto sub = in.entry(*exif, sub_sec_original))
        if (auto digits = in.text(*sub); digits && !digits->empty() && digits->find_first_not_of("0123456789") == std::string::npos)
            *time += "." + *digits;
    return time;
}

std::optional<std::string> capture_time_of(const byte_source& source) {
    auto header = read_jpeg_header(source);
    if (!header || !header->exif) return std::nullopt;
    // A segment holds at most 64 KiB.
    std::vector<std::uint8_t> tiff(std::size_t(header->exif->size));
    if (source.read_exactly(header->exif->offset, tiff.data(), tiff.size())) return std::nullopt;
    return read_capture_time(tiff);
}

}  // namespace photos
