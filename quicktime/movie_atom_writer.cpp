// Writes a movie record back as a movie atom. Sizes are 32-bit; header versions grow to 1
// only where a time does not fit in 32 bits.
#include "quicktime/byte_writer.h"
#include "quicktime/movie.h"

namespace quicktime {

namespace {

// The largest value that passes is 4294967295.
bool fits_32(std::uint64_t value) { return value <= 0xffffffffu; }

void write_raw(byte_writer& out, const raw_atom& atom) {
    out.begin_atom(atom.type);
    out.bytes(atom.payload);
    out.end_atom();
}

// The width must match the version the caller gave the atom: 64-bit times for version 1, 32-bit
// for version 0. The narrowing casts lose nothing as long as callers choose wide for any time that
// does not fit.
void write_times(byte_writer& out, bool wide, std::uint64_t creation, std::uint64_t modification) {
    if (wide) {
        out.u64(creation);
        out.u64(modification);
    } else {
        out.u32(std::uint32_t(creation));
        out.u32(std::uint32_t(modification));
    }
}

// The casts keep the bit pattern, so negative entries are stored in two's complement.
void write_matrix(byte_writer& out, const matrix& transform) {
    for (std::int32_t value : transform) out.u32(std::uint32_t(value));
}

// Callers test has_user_data first, so a movie or track with an empty list still gets its empty
// udta atom.
void write_user_data(byte_writer& out, const user_data& items) {
    out.begin_atom(codes::udta);
    for (const raw_atom& item : items) write_raw(out, item);
    out.end_atom();
}

void write_movie_header(byte_writer& out, const movie& m) {
    // One version governs both times and the duration, so a single large value widens all three. A
    // header that was version 1 stays so even when its values would fit in 32 bits.
    bool wide = m.header_version == 1 || !fits_32(m.duration) || !fits_32(m.creation_time) ||
                !fits_32(m.modification_time);
    out.begin_full_atom(codes::mvhd, wide ? 1 : 0, 0);
    write_times(out, wide, m.creation_time, m.modification_time);
    out.u32(m.time_scale);
    if (wide) out.u64(m.duration);
    else out.u32(std::uint32_t(m.duration));
    // Signed fixed point written by its bits: a rate of -1.0, or -0x10000, becomes 0xffff0000.
    out.u32(std::uint32_t(m.preferred_rate));
    out.u16(std::uint16_t(m.preferred_volume));
    // Reserved bytes; the matrix must begin right after them.
    out.zeros(10);
    write_matrix(out, m.transform);
    out.u32(m.preview_time);
    out.u32(m.preview_duration);
    out.u32(m.poster_time);
    out.u32(m.selection_time);
    out.u32(m.selection_duration);
    out.u32(m.current_time);
    out.u32(m.next_track_id);
    out.end_atom();
}

void write_track_header(byte_writer& out, const track& t) {
    // Chosen as for the movie header, but for this track alone: a wide track header can stand
    // beside a narrow movie header.
    bool wide = t.header_version == 1 || !fits_32(t.duration) || !fits_32(t.creation_time) ||
                !fits_32(t.modification_time);
    out.begin_full_atom(codes::tkhd, wide ? 1 : 0, t.flags);
    write_times(out, wide, t.creation_time, t.modification_time);
    out.u32(t.id);
    // A reserved field between the ID and the duration; it has 32 bits in both versions.
    out.u32(0);
    if (wide) out.u64(t.duration);
    else out.u32(std::uint32_t(t.duration));
    out.zeros(8);
    out.u16(std::uint16_t(t.layer));
    out.u16(std::uint16_t(t.alternate_group));
    out.u16(std::uint16_t(t.volume));
    out.u16(0);
    write_matrix(out, t.transform);
    out.u32(std::uint32_t(t.width));
    out.u32(std::uint32_t(t.height));
    out.end_atom();
}

void write_edits(byte_writer& out, const std::vector<edit>& edits) {
    // The version holds for the whole list, so one entry that does not fit makes every entry wide.
    // Media times are signed and are checked against both ends of the 32-bit range.
    bool wide = false;
    for (const edit& e : edits)
        wide = wide || !fits_32(e.track_duration) || e.media_time < INT32_MIN || e.media_time > INT32_MAX;
    out.begin_atom(codes::edts);
    out.begin_full_atom(codes::elst, wide ? 1 : 0, 0);
    out.u32(std::uint32_t(edits.size()));
    for (const edit& e : edits) {
        if (wide) {
            out.u64(e.track_duration);
            out.u64(std::uint64_t(e.media_time));
        } else {
            out.u32(std::uint32_t(e.track_duration));
            // Narrowed as a signed value first: the -1 of an empty edit becomes 0xffffffff, and in
            // the wide form above it fills all 64 bits.
            out.u32(std::uint32_t(std::int32_t(e.media_time)));
        }
        // The rate has 32 bits in either version.
        out.u32(std::uint32_t(e.media_rate));
    }
    // Closes elst, then edts around it; atoms end in the reverse order of their beginnings.
    out.end_atom();
    out.end_atom();
}

// Writes the tables that together locate and time each sample. The counts in front of the lists
// come from the vectors, except for the sample count, which the record states itself.
void write_sample_table(byte_writer& out, const sample_table& s) {
    out.begin_atom(codes::stbl);
    out.begin_full_atom(codes::stsd, 0, 0);
    out.u32(std::uint32_t(s.descriptions.size()));
    // Each description already carries its own size and format, so it is copied as it is; a
    // begin_atom here would add a second header.
    for (const auto& description : s.descriptions) out.bytes(description);
    out.end_atom();

    out.begin_full_atom(codes::stts, 0, 0);
    out.u32(std::uint32_t(s.times.size()));
    for (const time_to_sample_run& run : s.times) {
        out.u32(run.count);
        out.u32(run.duration);
    }
    out.end_atom();

    out.begin_full_atom(codes::stsc, 0, 0);
    out.u32(std::uint32_t(s.chunk_runs.size()));
    for (const sample_to_chunk_run& run : s.chunk_runs) {
        out.u32(run.first_chunk);
        out.u32(run.samples_per_chunk);
        out.u32(run.description_index);
    }
    out.end_atom();

    out.begin_full_atom(codes::stsz, 0, 0);
    out.u32(s.constant_size);
    // With a constant size of 0 the list follows, and sizes must hold exactly sample_count entries
    // for the atom to be consistent. With any other constant size, no list is written.
    out.u32(s.sample_count);
    if (s.constant_size == 0)
        for (std::uint32_t size : s.sizes) out.u32(size);
    out.end_atom();

    // A table has one offset width: a single offset above 4294967295 switches all of it to co64. A
    // table read from co64 stays co64 even if its offsets are small.
    bool wide = s.wide_offsets;
    for (std::uint64_t offset : s.chunk_offsets) wide = wide || !fits_32(offset);
    out.begin_full_atom(wide ? codes::co64 : codes::stco, 0, 0);
    out.u32(std::uint32_t(s.chunk_offsets.size()));
    for (std::uint64_t offset : s.chunk_offsets) {
        if (wide) out.u64(offset);
        else out.u32(std::uint32_t(offset));
    }
    out.end_atom();

    for (const raw_atom& atom : s.other) write_raw(out, atom);
    out.end_atom();
}

// Writes the header, handler and media information in that order, then the mdia children kept raw.
// These keep their order among themselves but come after the known ones, wherever they stood
// before.
void write_media(byte_writer& out, const media& m) {
    out.begin_atom(codes::mdia);
    bool wide = m.header_version == 1 || !fits_32(m.duration) || !fits_32(m.creation_time) ||
                !fits_32(m.modification_time);
    out.begin_full_atom(codes::mdhd, wide ? 1 : 0, 0);
    write_times(out, wide, m.creation_time, m.modification_time);
    out.u32(m.time_scale);
    if (wide) out.u64(m.duration);
    else out.u32(std::uint32_t(m.duration));
    out.u16(m.language);
    out.u16(m.quality);
    out.end_atom();

    out.begin_atom(codes::hdlr);
    // The stored payload is whole, version and flags included, hence begin_atom and not
    // begin_full_atom.
    out.bytes(m.handler);
    out.end_atom();

    out.begin_atom(codes::minf);
    // A type of 0 marks a media without such a header; writing it would put an atom of type 0 into
    // the file.
    if (m.media_header.type != 0) write_raw(out, m.media_header);
    if (!m.data_handler.empty()) {
        out.begin_atom(codes::hdlr);
        out.bytes(m.data_handler);
        out.end_atom();
    }
    out.begin_atom(codes::dinf);
    out.begin_full_atom(codes::dref, 0, 0);
    out.u32(std::uint32_t(m.references.size()));
    for (const data_reference& reference : m.references) {
        out.begin_atom(reference.type);
        // flags already holds version and flags in one 32-bit value, so this too begins as a plain
        // atom.
        out.u32(reference.flags);
        out.bytes(reference.data);
        out.end_atom();
    }
    out.end_atom();
    out.end_atom();
    write_sample_table(out, m.samples);
    for (const raw_atom& atom : m.other_information) write_raw(out, atom);
    out.end_atom();

    for (const raw_atom& atom : m.other_media) write_raw(out, atom);
    out.end_atom();
}

void write_track(byte_writer& out, const track& t) {
    out.begin_atom(codes::trak);
    write_track_header(out, t);
    // The flag decides and not the list: with has_edits set and no edits, an elst with a count of
    // 0 is written.
    if (t.has_edits) write_edits(out, t.edits);
    for (const raw_atom& atom : t.other) write_raw(out, atom);
    write_media(out, t.content);
    if (t.has_user_data) write_user_data(out, t.items);
    out.end_atom();
}

}  // namespace

// Nests everything inside one moov atom: the movie header, the tracks in their order, then user
// data and the children kept raw. The record is only read; wider header versions are chosen while
// writing and are not stored back in it.
std::vector<std::uint8_t> build_movie_atom(const movie& description) {
    byte_writer out;
    out.begin_atom(codes::moov);
    write_movie_header(out, description);
    for (const track& t : description.tracks) write_track(out, t);
    if (description.has_user_data) write_user_data(out, description.items);
    for (const raw_atom& atom : description.other) write_raw(out, atom);
    out.end_atom();
    return out.take();
}

}  // namespace quicktime
