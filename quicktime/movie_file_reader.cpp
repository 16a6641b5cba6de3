/*
 * Finds the first movie atom by stepping over the top-level atoms, loads that one atom into memory
 * and parses it into a movie. The entry points for a path, an open file and a byte vector all lead
 * through a byte_source to read_movie, which hands the payload to parse_movie_atom. From there one
 * function per container walks its children in whatever order they stand, filling the same movie
 * or track. An error at any depth lands in a single shared slot and ends the loops above it, so a
 * caller gets a finished movie or one error. Chunk positions are checked last, once the whole atom
 * has been read.
 */
#include "quicktime/movie_file_reader.h"

#include <new>

#include "quicktime/big_endian.h"
#include "quicktime/file.h"
#include "quicktime/sample_table.h"

namespace quicktime {

namespace {

// Only these containers are entered, each by its own function, so nesting is bounded by the
// format's own depth; every other atom is kept whole or skipped.

void read_matrix(atom_reader& in, matrix& transform) {
    for (std::int32_t& value : transform) value = in.s32();
}

// An empty list is valid and gives no items; callers set has_user_data separately, so a present
// but empty atom can still be told from an absent one.
user_data read_user_data(atom_reader& in) {
    user_data items;
    atom header;
    std::optional<atom_reader> payload;
    // A list may end with a 32-bit zero instead of another item.
    while (!in.failed()) {
        // Four bytes can't hold an item, whose header alone takes 8, so exactly this remainder is
        // read as the terminator. Any other short remainder goes to next_atom, which refuses it as
        // a truncated header.
        if (in.remaining() == 4) {
            // The offset is taken before the word is read, so the error points at the word itself
            // and not past it.
            std::uint64_t at = in.offset();
            if (in.u32() != 0) in.fail_at(at, "user data ends in 4 bytes that are not a terminator");
            break;
        }
        if (!in.next_atom(header, payload)) break;
        items.push_back(raw_atom{header.type, payload->rest()});
    }
    return items;
}

// The start that the movie and media headers share: version and flags, the creation and
// modification times, the time scale and the duration, 64-bit times in version 1. Answers
// where the time scale stands, or nothing after a failure.
template <typename Header>
std::optional<std::uint64_t> read_header_times(atom_reader& in, Header& h, const char* header_name) {
    // Version 0 takes 4 + 4 + 4 + 4 + 4 = 20 bytes up to the end of the duration, version 1 takes
    // 4 + 8 + 8 + 4 + 8 = 32. An unknown version stops here, because the width of the fields after
    // it can't be known.
    std::uint8_t version = in.u8();
    in.skip(3);
    if (version > 1) {
        in.fail(std::string(header_name) + " version " + std::to_string(version) + " is unknown");
        return std::nullopt;
    }
    h.header_version = version;
    h.creation_time = version == 1 ? in.u64() : in.u32();
    h.modification_time = version == 1 ? in.u64() : in.u32();
    // A header cut short still yields this offset, since only an unknown version answers nothing.
    // Both callers therefore test failed() before they judge the scale.
    std::uint64_t scale_at = in.offset();
    h.time_scale = in.u32();
    h.duration = version == 1 ? in.u64() : in.u32();
    return scale_at;
}

// Fields are read strictly in file order, so none may be moved or dropped. After the shared start
// come 80 more bytes, making a version 0 header 100 bytes, or 108 with its atom header.
void read_movie_header(atom_reader& in, movie& m) {
    const std::optional<std::uint64_t> scale_at = read_header_times(in, m, "movie header");
    if (!scale_at) return;
    m.preferred_rate = in.s32();
    m.preferred_volume = in.s16();
    in.skip(10);
    read_matrix(in, m.transform);
    m.preview_time = in.u32();
    m.preview_duration = in.u32();
    m.poster_time = in.u32();
    m.selection_time = in.u32();
    m.selection_duration = in.u32();
    m.current_time = in.u32();
    m.next_track_id = in.u32();
    // Zero is refused because times are counted in units of 1/time_scale second. The test waits
    // until the whole header is read, so a truncated one is reported as truncated; the saved
    // offset still leads to the scale.
    if (!in.failed() && m.time_scale == 0) in.fail_at(*scale_at, "movie time scale is 0");
}

// Version 0 is 84 bytes and version 1 is 96, because only the two times and the duration widen;
// the track id stays 32 bits. The skipped runs of 4, 8 and 2 bytes are reserved and must still be
// stepped over to keep the later fields aligned.
void read_track_header(atom_reader& in, track& t) {
    std::uint8_t version = in.u8();
    t.flags = (std::uint32_t(in.u8()) << 16) | in.u16();
    if (version > 1) return in.fail("track header version " + std::to_string(version) + " is unknown");
    t.header_version = version;
    t.creation_time = version == 1 ? in.u64() : in.u32();
    t.modification_time = version == 1 ? in.u64() : in.u32();
    t.id = in.u32();
    in.skip(4);
    t.duration = version == 1 ? in.u64() : in.u32();
    in.skip(8);
    t.layer = in.s16();
    t.alternate_group = in.s16();
    t.volume = in.s16();
    in.skip(2);
    read_matrix(in, t.transform);
    // Width and height are kept as 16.16 fixed point, so 320 pixels is stored as 320 << 16.
    t.width = in.s32();
    t.height = in.s32();
}

void read_edits(atom_reader& in, track& t) {
    atom header;
    std::optional<atom_reader> payload;
    while (in.next_atom(header, payload)) {
        if (header.type != codes::elst) continue;
        atom_reader& list = *payload;
        std::uint8_t version = list.u8();
        list.skip(3);
        if (version > 1) return list.fail("edit list version " + std::to_string(version) + " is unknown");
        std::uint32_t count = list.u32();
        // An entry is 4 + 4 + 4 bytes in version 0 and 8 + 8 + 4 in version 1. The count is held
        // against the bytes left before reserve, so a false count can't ask for a huge allocation.
        if (!list.check_table(count, version == 1 ? 20 : 12, "edit list")) return;
        // Set even for a count of 0, which keeps an empty edit list distinct from none. The clear
        // below makes a second list replace the first instead of adding to it.
        t.has_edits = true;
        t.edits.clear();
        t.edits.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            edit e;
            e.track_duration = version == 1 ? list.u64() : list.u32();
            // The 32-bit form must be read signed: FFFFFFFF then widens to -1, the mark of an
            // empty edit, where an unsigned read would give 4294967295. Anything below -1 has no
            // meaning and is refused.
            e.media_time = version == 1 ? std::int64_t(list.u64()) : list.s32();
            e.media_rate = list.s32();
            if (e.media_time < -1) return list.fail("edit " + std::to_string(i + 1) + " starts at media time " +
                                                    std::to_string(e.media_time));
            t.edits.push_back(e);
        }
    }
}

void read_media_header(atom_reader& in, media& m) {
    const std::optional<std::uint64_t> scale_at = read_header_times(in, m, "media header");
    if (!scale_at) return;
    m.language = in.u16();
    m.quality = in.u16();
    if (!in.failed() && m.time_scale == 0) in.fail_at(*scale_at, "media time scale is 0");
}

void read_data_references(atom_reader& in, media& m) {
    atom header;
    std::optional<atom_reader> payload;
    while (in.next_atom(header, payload)) {
        if (header.type != codes::dref) continue;
        atom_reader& list = *payload;
        list.skip(4);
        std::uint32_t count = list.u32();
        // Twelve bytes is the least an entry can take: an 8-byte atom header and 4 bytes of
        // version and flags. Real entries may be longer, so passing this check doesn't prove that
        // they all fit. Two entries claimed in 24 bytes pass, yet if the first fills all 24, the
        // loop below fails at entry 2.
        if (!list.check_table(count, 12, "data reference table")) return;
        m.references.clear();
        std::optional<atom_reader> entry;
        for (std::uint32_t i = 0; i < count; ++i) {
            // This reuses the outer loop's header. That works because the dref type has already
            // been tested and the outer next_atom fills it again.
            if (!list.next_atom(header, entry)) return list.fail("data reference table ends before entry " +
                                                                std::to_string(i + 1));
            data_reference reference;
            reference.type = header.type;
            // The version byte stays in the top 8 bits. Bit 0 marks data in the movie's own file,
            // which check_track_data relies on.
            reference.flags = entry->u32();
            reference.data = entry->rest();
            m.references.push_back(std::move(reference));
        }
    }
}

void read_descriptions(atom_reader& in, sample_table& s) {
    in.skip(4);
    std::uint32_t count = in.u32();
    // Sixteen bytes is the fixed start of a description: size, format, 6 reserved bytes and a
    // 2-byte data reference index.
    if (!in.check_table(count, 16, "sample description table")) return;
    s.descriptions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t at = in.offset();
        std::uint32_t size = in.u32();
        if (in.failed()) return;
        // The size counts its own 4 bytes, which are already consumed, so size - 4 is compared
        // with what remains. Testing for less than 16 first keeps that subtraction from wrapping.
        if (size < 16 || size - 4 > in.remaining())
            return in.fail_at(at, "sample description " + std::to_string(i + 1) + " has size " +
                                      std::to_string(size) + " with " + std::to_string(in.remaining() + 4) +
                                      " bytes left");
        // The size is written back in front of the body, so a stored description is the whole
        // record and offsets within it count from its first byte.
        std::vector<std::uint8_t> description(4);
        write_big_endian(description.data(), size, 4);
        std::vector<std::uint8_t> body = in.bytes(size - 4);
        description.insert(description.end(), body.begin(), body.end());
        s.descriptions.push_back(std::move(description));
    }
}

// Tables may come in any order, and checks that need several of them wait until all are read. Each
// count is checked before its resize: a claim of 1000000000 sizes would otherwise ask for 4 GB.
void read_sample_table(atom_reader& in, sample_table& s) {
    atom header;
    std::optional<atom_reader> payload;
    bool have_sizes = false;
    while (in.next_atom(header, payload)) {
        atom_reader& table = *payload;
        if (header.type == codes::stsd) {
            read_descriptions(table, s);
        } else if (header.type == codes::stts) {
            table.skip(4);
            std::uint32_t count = table.u32();
            if (!table.check_table(count, 8, "time-to-sample table")) return;
            s.times.resize(count);
            for (time_to_sample_run& run : s.times) {
                run.count = table.u32();
                run.duration = table.u32();
            }
        } else if (header.type == codes::stsc) {
            table.skip(4);
            std::uint32_t count = table.u32();
            if (!table.check_table(count, 12, "sample-to-chunk table")) return;
            s.chunk_runs.resize(count);
            for (sample_to_chunk_run& run : s.chunk_runs) {
                run.first_chunk = table.u32();
                run.samples_per_chunk = table.u32();
                run.description_index = table.u32();
            }
        } else if (header.type == codes::stsz) {
            table.skip(4);
            s.constant_size = table.u32();
            s.sample_count = table.u32();
            have_sizes = true;
            // A nonzero constant size means that no per-sample entries follow, so sizes is left
            // alone and readers must look at constant_size first. With 20 and a count of 3, each
            // sample is 20 bytes.
            if (s.constant_size == 0) {
                if (!table.check_table(s.sample_count, 4, "sample size table")) return;
                s.sizes.resize(s.sample_count);
                for (std::uint32_t& size : s.sizes) size = table.u32();
            }
        } else if (header.type == codes::stco || header.type == codes::co64) {
            bool wide = header.type == codes::co64;
            table.skip(4);
            std::uint32_t count = table.u32();
            if (!table.check_table(count, wide ? 8 : 4, wide ? "64-bit chunk offset table" : "chunk offset table"))
                return;
            s.wide_offsets = wide;
            s.chunk_offsets.resize(count);
            for (std::uint64_t& offset : s.chunk_offsets) offset = wide ? table.u64() : table.u32();
        } else {
            // Tables with no branch above are kept as raw bytes under their type, not dropped.
            s.other.push_back(raw_atom{header.type, table.rest()});
        }
    }
    // Without sizes a chunk's length can't be computed. A table without chunks may lack them, as
    // there is nothing to measure.
    if (!in.failed() && !have_sizes && !s.chunk_offsets.empty())
        in.fail("sample table has chunks but no sample sizes");
}

void read_media_information(atom_reader& in, media& m) {
    atom header;
    std::optional<atom_reader> payload;
    while (in.next_atom(header, payload)) {
        // The hdlr here describes the data handler, unlike the one directly in the media atom. The
        // media header slot goes to the first vmhd, smhd, gmhd or atom whose code has an empty
        // meaning; type 0 means the slot is still free. Later candidates go to other_information.
        if (header.type == codes::dinf) read_data_references(*payload, m);
        else if (header.type == codes::stbl) read_sample_table(*payload, m.samples);
        else if (header.type == codes::hdlr) m.data_handler = payload->rest();
        else if (m.media_header.type == 0 && (header.type == codes::vmhd || header.type == codes::smhd ||
                                              header.type == codes::gmhd || code_meaning(header.type)[0] == 0))
            m.media_header = raw_atom{header.type, payload->rest()};
        else m.other_information.push_back(raw_atom{header.type, payload->rest()});
    }
}

void read_media(atom_reader& in, media& m) {
    atom header;
    std::optional<atom_reader> payload;
    bool have_header = false, have_handler = false;
    std::uint64_t start = in.offset();
    while (in.next_atom(header, payload)) {
        if (header.type == codes::mdhd) {
            read_media_header(*payload, m);
            have_header = true;
        } else if (header.type == codes::hdlr) {
            m.handler = payload->rest();
            // The handler type occupies bytes 8 to 11, after version and flags and the component
            // type, so fewer than 12 bytes can't supply it.
            if (m.handler.size() < 12) return in.fail_at(header.offset, "media handler of " +
                                                         std::to_string(m.handler.size()) + " bytes");
            m.handler_type = std::uint32_t(read_big_endian(m.handler.data() + 8, 4));
            have_handler = true;
        } else if (header.type == codes::minf) {
            read_media_information(*payload, m);
        } else {
            m.other_media.push_back(raw_atom{header.type, payload->rest()});
        }
    }
    // Returning here keeps the original error: a child that failed may have stopped the loop
    // before the header or handler was reached.
    if (in.failed()) return;
    if (!have_header) in.fail_at(start, "media has no media header");
    else if (!have_handler) in.fail_at(start, "media has no handler");
}

// Required children are tracked with flags and judged after the loop because their order is free.
// Errors about missing ones point at the start of the track's payload.
void read_track(atom_reader& in, track& t) {
    atom header;
    std::optional<atom_reader> payload;
    bool have_header = false, have_media = false;
    std::uint64_t start = in.offset();
    while (in.next_atom(header, payload)) {
        if (header.type == codes::tkhd) {
            read_track_header(*payload, t);
            have_header = true;
        } else if (header.type == codes::edts) {
            read_edits(*payload, t);
        } else if (header.type == codes::mdia) {
            read_media(*payload, t.content);
            have_media = true;
        } else if (header.type == codes::udta) {
            t.has_user_data = true;
            t.items = read_user_data(*payload);
        } else {
            t.other.push_back(raw_atom{header.type, payload->rest()});
        }
    }
    if (in.failed()) return;
    if (!have_header) in.fail_at(start, "track has no track header");
    else if (!have_media) in.fail_at(start, "track has no media");
}

// Each sample description must name a data reference, and each chunk of self-referenced data
// must lie inside the file.
void check_track_data(atom_reader& in, const track& t, std::uint64_t track_offset, std::uint64_t data_size) {
    const media& m = t.content;
    // This comes before the chunk walk, which uses each chunk's description index to look into
    // descriptions. An entry naming description 2 of 1 is stopped here.
    if (auto inconsistency = sample_table_inconsistency(m.samples))
        return in.fail_at(track_offset, "track " + std::to_string(t.id) + ": " + *inconsistency);
    for (std::size_t i = 0; i < m.samples.descriptions.size(); ++i) {
        std::uint16_t reference = description_reference_index(m.samples.descriptions[i]);
        if (reference > m.references.size())
            return in.fail_at(track_offset, "track " + std::to_string(t.id) + ": sample description " +
                                                std::to_string(i + 1) + " names data reference " +
                                                std::to_string(reference) + " of " +
                                                std::to_string(m.references.size()));
    }
    for_each_chunk(m.samples, [&](const chunk_span& chunk) {
        std::uint16_t reference = description_reference_index(m.samples.descriptions[chunk.description_index - 1]);
        bool self = m.references[reference - 1].flags & 1;
        // The offset is tested alone first so that the subtraction can't wrap, and offset + bytes
        // is avoided because a 64-bit offset could overflow it. A chunk ending exactly at the end
        // of the file passes. Data held in other files is not measured.
        if (self && (chunk.offset > data_size || chunk.bytes > data_size - chunk.offset)) {
            in.fail_at(track_offset, "track " + std::to_string(t.id) + ": chunk " + std::to_string(chunk.index + 1) +
                                         " of " + std::to_string(chunk.bytes) + " bytes at " +
                                         std::to_string(chunk.offset) + " lies beyond the file's " +
                                         std::to_string(data_size) + " bytes");
            return false;
        }
        return true;
    });
}

// Holds a reference to the caller's bytes, so the vector must outlive the source.
class memory_source : public byte_source {
public:
    explicit memory_source(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    status read_at(std::uint64_t offset, void* buffer, std::size_t count) const override {
        // With 18 bytes and offset 20, 18 - 20 would wrap to a huge number; the first comparison
        // prevents it.
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return error{error::kind::end_of_file, "unexpected end of file", offset, {}};
        std::copy(bytes_.begin() + std::ptrdiff_t(offset), bytes_.begin() + std::ptrdiff_t(offset + count),
                  static_cast<std::uint8_t*>(buffer));
        return std::nullopt;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

// The length is fixed when the source is made, while reads go to the file itself, which must
// outlive the source.
class file_source : public byte_source {
public:
    file_source(const file& opened, std::uint64_t length) : file_(opened), length_(length) {}
    std::uint64_t size() const override { return length_; }
    status read_at(std::uint64_t offset, void* buffer, std::size_t count) const override {
        return file_.read_at(offset, buffer, count);
    }

private:
    const file& file_;
    std::uint64_t length_;
};

}  // namespace

result<movie> parse_movie_atom(const std::uint8_t* payload, std::size_t size, std::uint64_t file_offset,
                               std::uint64_t data_size, const std::string& home_path) {
    std::optional<error> failure;
    atom_reader in(payload, size, file_offset, &failure);
    movie m;
    atom header;
    std::optional<atom_reader> child;
    bool have_header = false;
    // Runs parallel to m.tracks, so that the checks after the loop can name the offset of each
    // track's atom.
    std::vector<std::uint64_t> track_offsets;
    while (in.next_atom(header, child)) {
        if (header.type == codes::mvhd) {
            read_movie_header(*child, m);
            have_header = true;
        } else if (header.type == codes::trak) {
            track t;
            read_track(*child, t);
            t.content.home_path = home_path;
            m.tracks.push_back(std::move(t));
            track_offsets.push_back(header.offset);
        } else if (header.type == codes::udta) {
            m.has_user_data = true;
            m.items = read_user_data(*child);
        } else if (header.type == codes::cmov) {
            in.fail_at(header.offset, "compressed movie atoms are not supported");
            // fail_at has just filled the slot, so its kind can be replaced. With the failure set,
            // next_atom ends the loop.
            failure->what = error::kind::unsupported;
        } else {
            m.other.push_back(raw_atom{header.type, child->rest()});
        }
    }
    if (!failure && !have_header) in.fail_at(file_offset, "movie has no movie header");
    // Runs only if the whole atom parsed, so a malformed atom is reported ahead of any track
    // inconsistency, even in an earlier track. The first bad track ends the checks.
    for (std::size_t i = 0; i < m.tracks.size() && !failure; ++i)
        check_track_data(in, m.tracks[i], track_offsets[i], data_size);
    if (failure) {
        failure->path = home_path;
        return *failure;
    }
    return m;
}

result<movie> read_movie(const byte_source& source, const std::string& home_path) {
    auto located = [&](error failure) {
        failure.path = home_path;
        return failure;
    };
    std::uint64_t length = source.size();
    std::uint64_t offset = 0;
    while (offset < length) {
        auto header = read_top_level_atom(source, offset);
        if (!header) return located(header.failure());
        if (header->type == codes::moov) {
            std::uint64_t header_size = 8;
            std::uint8_t first[4];
            // The first four bytes are read again to learn which header form the atom has. A value
            // of 1 means a 64-bit size follows the type, so the payload starts 16 bytes in, not 8.
            if (status failed = source.read_at(offset, first, 4)) return located(*failed);
            if (first[0] == 0 && first[1] == 0 && first[2] == 0 && first[3] == 1) header_size = 16;
            std::uint64_t payload_size = header->size - header_size;
            // Checked before allocating. A payload of exactly the limit, 268435456 bytes, is still
            // accepted.
            if (payload_size > max_movie_atom_size)
                return located(error{error::kind::no_memory,
                                     "movie atom of " + std::to_string(payload_size) + " bytes is beyond the limit of " +
                                         std::to_string(max_movie_atom_size),
                                     offset, {}});
            std::vector<std::uint8_t> payload;
            try {
                payload.resize(std::size_t(payload_size));
            } catch (const std::bad_alloc&) {
                return located(error{error::kind::no_memory, "no memory for the movie atom", offset, {}});
            }
            if (status failed = source.read_at(offset + header_size, payload.data(), payload.size()))
                return located(*failed);
            return parse_movie_atom(payload.data(), payload.size(), offset + header_size, length, home_path);
        }
        offset += header->size;
    }
    // Also the answer for an empty source. The offset reported is the length of the file, where
    // the search ended.
    return located(error{error::kind::no_movie, "no movie atom in the file", length, {}});
}

result<movie> read_movie_bytes(const std::vector<std::uint8_t>& bytes, const std::string& home_path) {
    return read_movie(memory_source(bytes), home_path);
}

result<movie> read_movie_file(const file& opened) {
    auto length = opened.size();
    if (!length) return length.failure();
    return read_movie(file_source(opened, *length), opened.path());
}

result<movie> read_movie_file(const std::string& path) {
    auto opened = file::open_for_reading(path);
    if (!opened) return opened.failure();
    return read_movie_file(*opened);
}

}  // namespace quicktime
