#pragma once
// Forges movie files in memory for tests, good and bad: each part of a small movie can be
// replaced, so that a bad case states only what is wrong with it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quicktime/big_endian.h"

namespace quicktime_forge {

using bytes = std::vector<std::uint8_t>;

// A big-endian field of width bytes.
inline bytes field(std::uint64_t v, int width) {
    bytes out(std::size_t(width), 0);
    quicktime::write_big_endian(out.data(), v, width);
    return out;
}
inline bytes be16(std::uint16_t v) { return field(v, 2); }
inline bytes be32(std::uint32_t v) { return field(v, 4); }
inline bytes be64(std::uint64_t v) { return field(v, 8); }
inline bytes text(const std::string& letters) { return bytes(letters.begin(), letters.end()); }
inline bytes zeros(std::size_t count) { return bytes(count, 0); }

inline bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An atom with a 32-bit size; with_size overrides the size field as written.
inline bytes atom(const char* type, const bytes& payload) {
    return cat({be32(std::uint32_t(payload.size() + 8)), text(type), payload});
}
inline bytes atom_with_size(const char* type, std::uint32_t size, const bytes& payload) {
    return cat({be32(size), text(type), payload});
}
inline bytes atom64(const char* type, const bytes& payload) {
    return cat({be32(1), text(type), be64(payload.size() + 16), payload});
}
inline bytes full_atom(const char* type, std::uint32_t version_flags, const bytes& payload) {
    return atom(type, cat({be32(version_flags), payload}));
}

inline bytes identity_matrix() {
    return cat({be32(0x10000), be32(0), be32(0), be32(0), be32(0x10000), be32(0), be32(0), be32(0), be32(0x40000000)});
}

// A movie of one video track with three samples of 10, 20 and 30 bytes in two chunks.
struct forged_movie {
    bytes sample_data = cat({bytes(10, 0xa1), bytes(20, 0xb2), bytes(30, 0xc3)});
    bool movie_first = false;
    bool wide_media_data = false;
    std::uint32_t time_scale = 600, media_time_scale = 600, current_time = 0;
    bytes extra_top_level;   // after the file type atom
    bytes extra_movie;       // inside the movie atom, after the track
    bytes user_data = atom("udta", atom("NAVG", zeros(48)));

    bytes mvhd() const {
        return full_atom("mvhd", 0,
                         cat({be32(0), be32(0), be32(time_scale), be32(180), be32(0x10000), be16(0x100), zeros(10),
                              identity_matrix(), be32(0), be32(0), be32(0), be32(0), be32(0), be32(current_time),
                              be32(2)}));
    }
    bytes tkhd() const {
        return full_atom("tkhd", 0xf,
                         cat({be32(0), be32(0), be32(1), be32(0), be32(180), zeros(8), be16(0), be16(0), be16(0),
                              be16(0), identity_matrix(), be32(320 << 16), be32(240 << 16)}));
    }
    bytes edts = atom("edts", full_atom("elst", 0, cat({be32(1), be32(180), be32(0), be32(0x10000)})));
    bytes mdhd() const {
        return full_atom("mdhd", 0, cat({be32(0), be32(0), be32(media_time_scale), be32(180), be16(0), be16(0)}));
    }
    bytes hdlr = full_atom("hdlr", 0, cat({text("mhlr"), text("vide"), be32(0), be32(0), be32(0), bytes{4}, text("test")}));
    bytes vmhd = full_atom("vmhd", 1, cat({be16(0x40), be16(0x8000), be16(0x8000), be16(0x8000)}));
    bytes dinf = atom("dinf", full_atom("dref", 0, cat({be32(1), full_atom("alis", 1, {})})));
    bytes stsd = full_atom("stsd", 0, cat({be32(1), be32(86), text("jpeg"), zeros(6), be16(1), zeros(70)}));
    bytes stts = full_atom("stts", 0, cat({be32(1), be32(3), be32(60)}));
    bytes stsc = full_atom("stsc", 0, cat({be32(2), be32(1), be32(2), be32(1), be32(2), be32(1), be32(1)}));
    bytes stsz = full_atom("stsz", 0, cat({be32(0), be32(3), be32(10), be32(20), be32(30)}));
    // Chunk offsets are counted from the sample data's start; chunk_table() places them.
    std::vector<std::uint64_t> chunks = {0, 30};
    bool wide_offsets = false;
    bytes chunk_table_override;

    bytes chunk_table(std::uint64_t data_start) const {
        if (!chunk_table_override.empty()) return chunk_table_override;
        bytes entries;
        for (std::uint64_t chunk : chunks) {
            bytes entry = wide_offsets ? be64(data_start + chunk) : be32(std::uint32_t(data_start + chunk));
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        return full_atom(wide_offsets ? "co64" : "stco", 0, cat({be32(std::uint32_t(chunks.size())), entries}));
    }
    bytes movie_atom(std::uint64_t data_start) const {
        bytes stbl = atom("stbl", cat({stsd, stts, stsc, stsz, chunk_table(data_start)}));
        bytes minf = atom("minf", cat({vmhd, dinf, stbl}));
        bytes mdia = atom("mdia", cat({mdhd(), hdlr, minf}));
        bytes trak = atom("trak", cat({tkhd(), edts, mdia}));
        return atom("moov", cat({mvhd(), trak, user_data, extra_movie}));
    }
    bytes file() const {
        bytes ftyp = atom("ftyp", cat({text("qt  "), be32(0x20050300), text("qt  ")}));
        std::uint64_t data_header = wide_media_data ? 16 : 8;
        bytes head = cat({ftyp, extra_top_level});
        auto media = [&] { return wide_media_data ? atom64("mdat", sample_data) : atom("mdat", sample_data); };
        if (movie_first) {
            // The movie atom's size does not depend on the offsets' values.
            std::uint64_t movie_size = movie_atom(0).size();
            return cat({head, movie_atom(head.size() + movie_size + data_header), media()});
        }
        return cat({head, media(), movie_atom(head.size() + data_header)});
    }
};

// A forged movie of three samples, a chunk each, of the sizes given and of patterns of their
// own: lead unused bytes of the media data, the first two samples back to back (one run), gap
// unused bytes, then the third (another run). Samples of a megabyte or more make runs that a
// flattened file keeps in their place within a page.
inline forged_movie movie_of_two_runs(const std::array<std::uint32_t, 3>& sizes, std::uint32_t lead, std::uint32_t gap) {
    forged_movie m;
    m.sample_data = bytes(lead, 0xee);
    m.chunks.clear();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i == 2) m.sample_data.insert(m.sample_data.end(), gap, 0xee);
        m.chunks.push_back(m.sample_data.size());
        for (std::uint32_t k = 0; k < sizes[i]; ++k) m.sample_data.push_back(std::uint8_t(k * (2 * i + 3) + i));
    }
    m.stsc = full_atom("stsc", 0, cat({be32(1), be32(1), be32(1), be32(1)}));
    m.stsz = full_atom("stsz", 0, cat({be32(0), be32(3), be32(sizes[0]), be32(sizes[1]), be32(sizes[2])}));
    return m;
}

}  // namespace quicktime_forge
