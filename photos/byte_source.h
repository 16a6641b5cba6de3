#pragma once
// The bytes of a picture as its parsers read them: a size, and exact reads at an offset, from
// an open file or from memory (tests, fuzz targets).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "quicktime/file.h"

namespace photos {

struct byte_source {
    std::string path;  // named in every error
    std::uint64_t size = 0;
    // Reads exactly count bytes at offset, which the caller has checked against size.
    std::function<base::status(std::uint64_t offset, void* buffer, std::size_t count)> read;

    // A fault of the data at offset, named as every parser names one.
    base::error invalid(const std::string& reason, std::uint64_t offset) const {
        return base::error{base::error::kind::invalid_data, reason, offset, path};
    }
    // Reads count bytes at offset, or says that the file ends before them.
    base::status read_exactly(std::uint64_t offset, void* buffer, std::size_t count) const {
        if (offset > size || count > size - offset)
            return base::error{base::error::kind::end_of_file, "the file ends early", offset, path};
        return read(offset, buffer, count);
    }
};

// Reads through a window of 64 KiB: the parsers read a few bytes at a time, and a picture's
// headers mostly lie in its first window.
inline byte_source file_source(const quicktime::file& opened, std::uint64_t size) {
    struct window {
        const quicktime::file* from = nullptr;
        std::uint64_t size = 0, start = 0;
        std::vector<std::uint8_t> bytes;
    };
    auto shared = std::make_shared<window>();
    shared->from = &opened;
    shared->size = size;
    return byte_source{opened.path(), size, [shared](std::uint64_t offset, void* buffer, std::size_t count) {
                           window& w = *shared;
                           // Nothing to copy, and no bytes to copy from (memcpy forbids a null pointer even then).
                           if (count == 0) return base::status{};
                           constexpr std::size_t window_size = 64 << 10;
                           if (count > window_size) return w.from->read_at(offset, buffer, count);
                           if (offset < w.start || offset + count > w.start + w.bytes.size()) {
                               w.start = offset;
                               w.bytes.resize(std::size_t(std::min<std::uint64_t>(window_size, w.size - offset)));
                               if (auto failed = w.from->read_at(offset, w.bytes.data(), w.bytes.size())) {
                                   w.bytes.clear();
                                   return base::status(failed);
                               }
                           }
                           std::memcpy(buffer, w.bytes.data() + (offset - w.start), count);
                           return base::status{};
                       }};
}

// The bytes must outlive the source.
inline byte_source memory_source(const std::uint8_t* bytes, std::size_t size, std::string path = "picture") {
    return byte_source{std::move(path), size, [bytes](std::uint64_t offset, void* buffer, std::size_t count) {
                           if (count > 0) std::memcpy(buffer, bytes + offset, count);
                           return base::status{};
                       }};
}
inline byte_source memory_source(const std::vector<std::uint8_t>& bytes, std::string path = "picture") {
    return memory_source(bytes.data(), bytes.size(), std::move(path));
}

}  // namespace photos
