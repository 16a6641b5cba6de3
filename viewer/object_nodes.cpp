/*
 * Finds the views that a movie offers and the image-track samples that show them. read_view_nodes
 * tries the sources in a fixed order: a 'NAVG' item, a 'qtvr' track whose world lists nodes, an
 * 'obje' track by itself, and last the plain video track as one node without a grid. Atoms are
 * parsed in place and point into the bytes they were read from, and nodes point at tracks of the
 * movie passed in, so both have to outlive them. Times are compared in seconds because each track
 * has a time scale of its own.
 */
#include "viewer/object_nodes.h"

#include <cmath>
#include <cstring>

#include "quicktime/atom_reader.h"
#include "quicktime/big_endian.h"
#include "qtvr/navg_record.h"
#include "quicktime/sample_table.h"

namespace viewer {
namespace {

using quicktime::four_char_code;
using quicktime::invalid_data;
using quicktime::make_code;

constexpr four_char_code qtvr = make_code("qtvr"), obje = make_code("obje"), pano = make_code("pano"),
                         imgt = make_code("imgt"), sean = make_code("sean"), vrsc = make_code("vrsc"),
                         vrnp = make_code("vrnp"), vrni = make_code("vrni"), nloc = make_code("nloc"),
                         ndhd = make_code("ndhd"), name = make_code("name"), obji = make_code("obji");

// Reads four bytes without a check, so each caller compares the size of the atom or payload first.
std::uint32_t be32_at(const std::uint8_t* at) { return std::uint32_t(quicktime::read_big_endian(at, 4)); }

// A QuickTime atom of an atom container: a 20-byte header (size, type, ID, reserved, child count,
// reserved), then either data or child atoms.
struct qt_atom {
    four_char_code type = 0;
    std::uint32_t id = 0;
    std::uint16_t child_count = 0;
    // Not owned: it leads into the buffer given to qt_atoms, so a copied atom still depends on
    // that buffer.
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;  // of the body
    std::uint64_t offset = 0;  // of the body in the file
};

// The atoms that fill [data, data + size), each one's size checked against what its parent has left.
quicktime::result<std::vector<qt_atom>> qt_atoms(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    // `at` cannot pass `size`, since an atom's size is compared with what is left before it is
    // added; the subtraction in the loop therefore never wraps. Fewer than 20 bytes left end the
    // list without an error.
    std::vector<qt_atom> atoms;
    std::size_t at = 0;
    // A list may end with a 32-bit zero.
    while (size - at >= 20) {
        std::optional<quicktime::error> failure;
        quicktime::atom_reader in(data + at, size - at, offset + at, &failure);
        const std::uint32_t atom_size = in.u32();
        qt_atom a;
        a.type = in.u32();
        a.id = in.u32();
        in.skip(2);
        a.child_count = in.u16();
        // The lower bound also guarantees progress: a size of 0 would otherwise leave `at` where
        // it is and repeat the loop for ever.
        if (atom_size < 20 || atom_size > size - at)
            return invalid_data(offset + at, "atom '" + quicktime::code_text(a.type) + "' of " +
                                                 std::to_string(atom_size) + " bytes in an atom container with " +
                                                 std::to_string(size - at) + " left");
        // An atom of 44 bytes at 0 has its 24-byte body at 20, and the next atom starts at 44.
        a.body = data + at + 20;
        a.size = atom_size - 20;
        a.offset = offset + at + 20;
        atoms.push_back(a);
        at += atom_size;
    }
    return atoms;
}

// The atoms of a whole atom container: its 12-byte header skipped, the root atom 'sean' opened.
quicktime::result<std::vector<qt_atom>> container_atoms(const std::uint8_t* data, std::size_t size,
                                                        std::uint64_t offset) {
    if (size < 12) return invalid_data(offset, "an atom container of " + std::to_string(size) + " bytes, below 12");
    auto top = qt_atoms(data + 12, size - 12, offset + 12);
    // Without a single 'sean' root the top-level atoms are returned as they are, so containers
    // with and without a root both work. A parse failure leaves by the same return.
    if (!top || top->size() != 1 || top->front().type != sean) return top;
    const qt_atom& root = top->front();
    return qt_atoms(root.body, root.size, root.offset);
}

// An id of 0 matches the first atom of the type whatever its ID. The result points into `atoms`,
// so the vector must stay alive and unchanged while it is used; null means not found.
const qt_atom* find(const std::vector<qt_atom>& atoms, four_char_code type, std::uint32_t id = 0) {
    for (const qt_atom& a : atoms)
        if (a.type == type && (id == 0 || a.id == id)) return &a;
    return nullptr;
}

const quicktime::track* track_of_type(const quicktime::movie& movie, four_char_code handler) {
    for (const quicktime::track& t : movie.tracks)
        if (t.content.handler_type == handler) return &t;
    return nullptr;
}

// Null for an ID that no track has, which lets the callers of referenced_track treat a dangling
// reference like a missing one and fall back.
const quicktime::track* track_with_id(const quicktime::movie& movie, std::uint32_t id) {
    for (const quicktime::track& t : movie.tracks)
        if (t.id == id) return &t;
    return nullptr;
}

// The track that a track's first reference of `type` names, if any.
const quicktime::track* referenced_track(const quicktime::movie& movie, const quicktime::track& from,
                                         four_char_code type) {
    // A 'tref' atom holds one child for each kind of reference, and each child is a list of 32-bit
    // track IDs. The first ID of the first matching child decides, and the search ends there even
    // if no track has that ID.
    for (const quicktime::raw_atom& other : from.other) {
        if (other.type != quicktime::codes::tref) continue;
        std::optional<quicktime::error> failure;
        quicktime::atom_reader in(other.payload.data(), other.payload.size(), 0, &failure);
        quicktime::atom header;
        std::optional<quicktime::atom_reader> body;
        while (in.next_atom(header, body)) {
            if (header.type == type && body->remaining() >= 4) return track_with_id(movie, body->u32());
        }
    }
    return nullptr;
}

const quicktime::track* first_enabled_video(const quicktime::movie& movie) {
    for (const quicktime::track& t : movie.tracks)
        if (t.content.handler_type == quicktime::codes::vide && (t.flags & quicktime::track_enabled)) return &t;
    return nullptr;
}

// Each sample's start in seconds.
std::vector<double> sample_starts(const quicktime::track& track) {
    const quicktime::media& m = track.content;
    std::vector<double> starts;
    starts.reserve(m.samples.sample_count);
    quicktime::for_each_sample_start(m.samples, [&](std::uint64_t time) {
        // With a time scale of 600, a sample at 1200 starts at 2 seconds. A scale of 0 gives 0 for
        // each sample instead of a division by zero.
        starts.push_back(m.time_scale ? double(time) / m.time_scale : 0);
    });
    return starts;
}

// Reads the first entry of the time table only, so it speaks for the whole track just when the
// frames last equally long. 0 means unknown, and read_obji then takes one frame a view.
double first_frame_seconds(const quicktime::track& track) {
    const quicktime::media& m = track.content;
    return m.samples.times.empty() || m.time_scale == 0 ? 0 : double(m.samples.times.front().duration) / m.time_scale;
}

// The node's frames: the image track's samples that start within [start, end) seconds.
void place_frames(view_node& node, const quicktime::track& images, double start, double end) {
    node.images = &images;
    node.frame_seconds = first_frame_seconds(images);
    const std::vector<double> starts = sample_starts(images);
    const double slack = 1e-9 * std::max(1.0, end);
    std::uint32_t first = 0;
    while (first < starts.size() && starts[first] < start - slack) ++first;
    std::uint32_t last = first;
    while (last < starts.size() && starts[last] < end - slack) ++last;
    node.first_sample = first;
    node.sample_count = last - first;
}

// A payload that read_navg_record cannot read becomes an error that names both sizes. The counts
// are copied unchecked; read_view_nodes passes the grid to check_grid before it uses it.
quicktime::result<object_grid> read_navg(const quicktime::raw_atom& item) {
    const auto record = qtvr::read_navg_record(item.payload);
    if (!record)
        return invalid_data(0, "the object-movie record ('NAVG') has " + std::to_string(item.payload.size()) +
                                   " bytes, " + std::to_string(qtvr::navg_record_size) + " needed");
    object_grid g;
    g.kind = "QuickTime VR 1.0 object movie";
    g.version = record->version;
    g.columns = record->columns;
    g.rows = record->rows;
    g.loop_size = record->loop_size;
    g.movie_type = record->movie_type;
    g.field_of_view = qtvr::degrees_of(record->field_of_view);
    g.start_pan = qtvr::degrees_of(record->start_pan);
    g.end_pan = qtvr::degrees_of(record->end_pan);
    g.start_tilt = qtvr::degrees_of(record->start_tilt);
    g.end_tilt = qtvr::degrees_of(record->end_tilt);
    g.initial_pan = qtvr::degrees_of(record->initial_pan);
    g.initial_tilt = qtvr::degrees_of(record->initial_tilt);
    return g;
}

// u32 has already turned the big-endian bytes into a native number, and memcpy reads its bits as a
// float without breaking the aliasing rules. The bits 0x43340000 become 180.
float read_float(quicktime::atom_reader& in) {
    const std::uint32_t bits = in.u32();
    float value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The object sample atom: the grid, the angles as 32-bit floats, the view's duration in media time.
quicktime::result<object_grid> read_obji(const qt_atom& atom, const quicktime::track& object_track,
                                         const quicktime::track& images) {
    const std::string what = "the object sample ('obji')";
    // Through the field of view; the fields after it are not needed here.
    constexpr std::size_t needed = 60;
    // The reads below add up to 60 bytes: 12 through the view states, 16 for the duration, the
    // grid and the motion scale, 24 for six angles and 8 for two fields of view. A field added to
    // them has to raise the number.
    if (atom.size < needed)
        return invalid_data(atom.offset, what + " has " + std::to_string(atom.size) + " bytes, " +
                                                 std::to_string(needed) + " needed");
    std::optional<quicktime::error> failure;
    quicktime::atom_reader in(atom.body, atom.size, atom.offset, &failure);
    object_grid g;
    g.kind = "QuickTime VR 2 object movie";
    g.version = in.u16();
    in.skip(2);
    g.movie_type = in.u16();
    in.skip(6);  // view states: the first is shown
    const std::uint32_t view_duration = in.u32();
    const std::uint32_t columns = in.u32();
    const std::uint32_t rows = in.u32();
    in.skip(4);  // mouse motion scale
    // Values in a braced initializer are evaluated from left to right, so the three reads take the
    // angles in file order. Function arguments would give no such guarantee.
    const float pans[3] = {read_float(in), read_float(in), read_float(in)};
    const float tilts[3] = {read_float(in), read_float(in), read_float(in)};
    in.skip(4);  // minimum field of view
    g.field_of_view = read_float(in);
    if (failure) return *failure;
    // The counts are unsigned 32-bit values, and the limit lets them become int unchanged. A count
    // of 0 passes here and is left to check_grid.
    if (columns > 0x7fff || rows > 0x7fff)
        return invalid_data(atom.offset, what + " names a grid of " + std::to_string(rows) + " rows by " +
                                             std::to_string(columns) + " columns, more than 32767 a side");
    // isfinite turns away infinities as well as values that are not a number.
    for (float angle : pans)
        if (!std::isfinite(angle)) return invalid_data(atom.offset, what + " holds a pan that is not a number");
    for (float angle : tilts)
        if (!std::isfinite(angle)) return invalid_data(atom.offset, what + " holds a tilt that is not a number");
    g.columns = int(columns);
    g.rows = int(rows);
    g.start_pan = pans[0];
    g.end_pan = pans[1];
    g.initial_pan = pans[2];
    // Tilts are stored the other way round from pans: the first value is the end and the second
    // the start. Stored values of -90, 90, 0 give a start of 90, an end of -90 and an initial tilt
    // of 0.
    g.end_tilt = tilts[0];
    g.start_tilt = tilts[1];
    g.initial_tilt = tilts[2];
    // The view's duration counts the object track's time; a frame's, the image track's.
    const double view_seconds =
            object_track.content.time_scale ? double(view_duration) / object_track.content.time_scale : 0;
    const double frame = first_frame_seconds(images);
    // A view of 300 units at a scale of 600 lasts 0.5 s, which at 0.1 s a frame makes a loop of 5.
    // A view shorter than half a frame would round to 0, so the result is raised to 1.
    g.loop_size = frame > 0 ? std::max(1, int(std::lround(view_seconds / frame))) : 1;
    return g;
}

// Both kinds of grid pass through here before a node takes them. An empty status means success, so
// the callers return only when it is set.
quicktime::status check_grid(const object_grid& g, const std::string& what) {
    if (g.columns < 1 || g.rows < 1)
        return invalid_data(0, what + " names a grid of " + std::to_string(g.rows) + " rows by " +
                                   std::to_string(g.columns) + " columns");
    if (g.loop_size < 1)
        return invalid_data(0, what + " names a loop of " + std::to_string(g.loop_size) + " frames a view");
    return std::nullopt;
}

// A node name as stored (a string atom: usage, length, bytes), kept to printable ASCII.
std::string read_name(const qt_atom* atom) {
    // The empty name is a signal to read_qtvr_track, which then puts "node" and the ID in its
    // place.
    if (!atom || atom->size < 4) return {};
    // The stored length is cut to the bytes that are there: a length of 50 in an atom of 14 bytes
    // reads 10.
    const std::size_t length = std::min<std::size_t>(quicktime::read_big_endian(atom->body + 2, 2), atom->size - 4);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = atom->body[4 + i];
        if (c == 0) break;
        // The replacement goes byte by byte, so a character stored in several bytes outside the
        // range becomes as many question marks.
        text += c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    return text;
}

// The one object sample of an object track that starts at `start` seconds, or its first.
quicktime::result<qt_atom> object_sample_at(const quicktime::track& track, const std::vector<std::uint8_t>& bytes,
                                            double start, std::vector<qt_atom>& storage) {
    // The places come from the chunk table and the starts from the time table; sample i has the
    // same index in both.
    auto places = sample_places(track, bytes.size());
    if (!places) return places.failure();
    if (places->empty()) return invalid_data(0, "the object track ('obje') holds no sample");
    const std::vector<double> starts = sample_starts(track);
    // Index 0 stays chosen when no start lies within a microsecond of `start`. When several do,
    // the last one wins.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < starts.size() && i < places->size(); ++i)
        if (std::fabs(starts[i] - start) < 1e-6) chosen = i;
    const sample_place& place = (*places)[chosen];
    auto atoms = container_atoms(bytes.data() + place.offset, place.size, place.offset);
    if (!atoms) return atoms.failure();
    // Keeps the list alive for find; the atom returned is a copy, whose body still leads into
    // `bytes`.
    storage = std::move(*atoms);
    const qt_atom* found = find(storage, obji);
    if (!found) return invalid_data(place.offset, "the object track's sample holds no object sample ('obji')");
    return *found;
}

quicktime::result<view_node> object_node(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes,
                                         const quicktime::track& object_track, double start, double end) {
    // A track named by the 'imgt' reference is taken whether or not it is enabled, whereas the
    // fallback accepts only an enabled video track.
    const quicktime::track* images = referenced_track(movie, object_track, imgt);
    if (!images) images = first_enabled_video(movie);
    if (!images) return invalid_data(0, "the object track names no image track, and the movie has no video track");
    std::vector<qt_atom> storage;
    auto sample = object_sample_at(object_track, bytes, start, storage);
    if (!sample) return sample.failure();
    auto grid = read_obji(*sample, object_track, *images);
    if (!grid) return grid.failure();
    // The counts are checked before a node is built, so no node leaves with an empty grid.
    if (auto bad = check_grid(*grid, "the object sample ('obji')")) return *bad;
    view_node node;
    node.grid = *grid;
    place_frames(node, *images, start, end);
    return node;
}

// QuickTime VR 2: the world in the 'qtvr' track's sample description lists the nodes; the k-th
// sample of that track describes the k-th node and lasts as long as the node's frames.
quicktime::result<view_nodes> read_qtvr_track(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes,
                                              const quicktime::track& track) {
    const auto& descriptions = track.content.samples.descriptions;
    if (descriptions.empty()) return invalid_data(0, "the QuickTime VR track has no sample description");
    const std::vector<std::uint8_t>& description = descriptions.front();
    if (description.size() < 16) return invalid_data(0, "the QuickTime VR track's sample description is too short");
    // The first 16 bytes are the header common to sample descriptions: size, format, six reserved
    // bytes and the data reference index. The atom container follows. Offsets in its errors count
    // from the container, not from the start of the file, because 0 is passed.
    auto world = container_atoms(description.data() + 16, description.size() - 16, 0);
    if (!world) return world.failure();
    // Stays 0 when the world header is missing or too short. The initial node is set below only if
    // a listed node has this ID.
    std::uint32_t default_node = 0;
    if (const qt_atom* header = find(*world, vrsc); header && header->size >= 12)
        default_node = be32_at(header->body + 8);
    const qt_atom* parent = find(*world, vrnp);
    if (!parent) return invalid_data(0, "the QuickTime VR world lists no nodes ('vrnp')");
    // The nodes are children of 'vrnp', and each 'vrni' child holds its location in an 'nloc' atom
    // of its own.
    auto listed = qt_atoms(parent->body, parent->size, parent->offset);
    if (!listed) return listed.failure();

    auto places = sample_places(track, bytes.size());
    if (!places) return places.failure();
    const std::vector<double> starts = sample_starts(track);
    // The track's own reference is preferred. Null is no error yet, since a world of panoramas
    // needs no object track.
    const quicktime::track* object_track = referenced_track(movie, track, obje);
    if (!object_track) object_track = track_of_type(movie, obje);

    view_nodes result;
    // Counts 'vrni' entries alone, so another atom in the list does not shift the pairing: in the
    // order vrni, other, vrni, the second node takes sample 1, not 2.
    std::size_t index = 0;
    for (const qt_atom& entry : *listed) {
        if (entry.type != vrni) continue;
        auto location = qt_atoms(entry.body, entry.size, entry.offset);
        if (!location) return location.failure();
        const qt_atom* place = find(*location, nloc);
        if (!place || place->size < 8)
            return invalid_data(entry.offset, "node " + std::to_string(entry.id) + " has no node location ('nloc')");
        // The node type follows two 16-bit version numbers, hence the offset of 4.
        const four_char_code type = be32_at(place->body + 4);
        view_node node;
        // The node's own sample carries its header and name.
        const double start = index < starts.size() ? starts[index] : 0;
        double end = index + 1 < starts.size() ? starts[index + 1] : 1e300;
        // A world can list more nodes than the track has samples; the extra ones get no header and
        // are named by their ID.
        if (index < places->size()) {
            const sample_place& sample = (*places)[index];
            auto info = container_atoms(bytes.data() + sample.offset, sample.size, sample.offset);
            if (!info) return info.failure();
            if (const qt_atom* header = find(*info, ndhd); header && header->size >= 16) {
                const std::uint32_t name_id = be32_at(header->body + 12);
                // A name ID of 0 means no name. It must not reach find, where 0 would match
                // whichever name atom comes first.
                if (name_id != 0) node.name = read_name(find(*info, name, name_id));
            }
        }
        if (node.name.empty()) node.name = "node " + std::to_string(entry.id);
        if (type == obje) {
            if (!object_track) return invalid_data(entry.offset, "an object node without an object track ('obje')");
            auto object = object_node(movie, bytes, *object_track, start, end);
            if (!object) return object.failure();
            // The object's node replaces `node` as a whole, so the name has to be copied over
            // before the move or it would be lost.
            object->name = node.name;
            node = std::move(*object);
        } else {
            // Every type other than 'obje' lands here, without a grid or frames. Types other than
            // 'pano' are added to the name, which keeps them recognizable.
            node.panorama = true;
            if (type != pano)
                node.name += " (a node of type '" + quicktime::code_text(type) + "')";
        }
        // Taken before push_back, the size is the index that this node is about to get.
        if (entry.id == default_node) result.initial = result.nodes.size();
        result.nodes.push_back(std::move(node));
        ++index;
    }
    // Reached when 'vrnp' has no 'vrni' children; the callers can rely on at least one node.
    if (result.nodes.empty()) return invalid_data(parent->offset, "the QuickTime VR world lists no nodes");
    return result;
}

// Items of another size than four bytes are passed over, and an empty text means that the movie
// names no controller.
std::string controller_of(const quicktime::movie& movie) {
    for (const quicktime::raw_atom& item : movie.items)
        if (item.type == quicktime::codes::ctyp && item.payload.size() == 4)
            return quicktime::code_text(be32_at(item.payload.data()));
    return {};
}

}  // namespace

// Samples of a chunk lie one after another, so each place follows from the chunk's offset and the
// sizes before it. A chunk at 1000 with samples of 40 and 41 bytes gives {1000, 40} and {1040,
// 41}. The order is that of the sample numbers, which lets callers index the result by sample.
quicktime::result<std::vector<sample_place>> sample_places(const quicktime::track& track, std::uint64_t file_size) {
    const quicktime::media& m = track.content;
    // Has to come before the walk, whose callback indexes the description and size tables
    // directly.
    if (auto inconsistency = quicktime::sample_table_inconsistency(m.samples))
        return invalid_data(0, "track " + std::to_string(track.id) + ": " + *inconsistency);
    std::vector<sample_place> places;
    places.reserve(m.samples.sample_count);
    // The callback can return only a bool, so an error leaves the walk through this variable and
    // is looked at afterwards.
    std::optional<quicktime::error> failure;
    quicktime::for_each_chunk(m.samples, [&](const quicktime::chunk_span& chunk) {
        const std::uint16_t reference =
                quicktime::description_reference_index(m.samples.descriptions[chunk.description_index - 1]);
        // References count from 1, so 0 and numbers beyond the list are ruled out before the list
        // is indexed. Bit 0 of the flags marks media kept in the movie's own file, the only bytes
        // at hand here.
        if (reference == 0 || reference > m.references.size() || !(m.references[reference - 1].flags & 1)) {
            failure = quicktime::unsupported(chunk.offset, "track " + std::to_string(track.id) +
                                                                   ": its samples are in another file");
            return false;
        }
        // Written as a subtraction because offset + bytes could overflow, with the first test
        // keeping it from wrapping. In a file of 1000 bytes, a chunk of 20 at 990 fails, as 20 is
        // more than the 10 left.
        if (chunk.offset > file_size || chunk.bytes > file_size - chunk.offset) {
            failure = invalid_data(chunk.offset, "track " + std::to_string(track.id) + ": chunk " +
                                                         std::to_string(chunk.index + 1) +
                                                         " lies past the end of the file: the movie is truncated");
            return false;
        }
        std::uint64_t offset = chunk.offset;
        for (std::uint32_t i = 0; i < chunk.sample_count; ++i) {
            // A constant size other than 0 applies to all samples, and the size table is then not
            // consulted.
            const std::uint32_t size = m.samples.constant_size ? m.samples.constant_size
                                                               : m.samples.sizes[chunk.first_sample + i];
            places.push_back({offset, size});
            offset += size;
        }
        return true;
    });
    if (failure) return *failure;
    return places;
}

quicktime::result<view_nodes> read_view_nodes(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes) {
    const std::string controller = controller_of(movie);
    // Puts the movie-wide controller into the nodes that have a grid; panoramas have no field for
    // it and stay as they are.
    auto with_controller = [&](view_nodes found) {
        for (view_node& node : found.nodes)
            if (node.grid) node.grid->controller = controller;
        return found;
    };
    // A 'NAVG' item takes precedence over any VR track. If it is malformed, its error is returned
    // and the other sources are not tried.
    for (const quicktime::raw_atom& item : movie.items) {
        if (item.type != quicktime::codes::NAVG) continue;
        auto grid = read_navg(item);
        if (!grid) return grid.failure();
        if (auto bad = check_grid(*grid, "the object-movie record ('NAVG')")) return *bad;
        const quicktime::track* images = first_enabled_video(movie);
        if (!images) return invalid_data(0, "the movie has no enabled video track");
        view_node node;
        node.grid = *grid;
        // A range from 0 to 1e300 seconds takes in the whole track.
        place_frames(node, *images, 0, 1e300);
        // The one node is also the initial one, hence index 0.
        return with_controller({{std::move(node)}, 0});
    }
    if (const quicktime::track* track = track_of_type(movie, qtvr)) {
        auto found = read_qtvr_track(movie, bytes, *track);
        if (!found) return found.failure();
        return with_controller(std::move(*found));
    }
    if (const quicktime::track* object_track = track_of_type(movie, obje)) {
        // With no world to list nodes, the object sample that starts at 0 s describes the only
        // node.
        auto node = object_node(movie, bytes, *object_track, 0, 1e300);
        if (!node) return node.failure();
        return with_controller({{std::move(*node)}, 0});
    }
    // A movie without VR data still gives one node. It has no grid, so there is no controller to
    // fill in.
    const quicktime::track* images = first_enabled_video(movie);
    if (!images) return invalid_data(0, "the movie has no enabled video track");
    view_node node;
    place_frames(node, *images, 0, 1e300);
    return view_nodes{{std::move(node)}, 0};
}

}  // namespace viewer
