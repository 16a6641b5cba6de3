/*
 * Works out which views a movie offers and returns them as nodes, each with its image track, its
 * range of frames and, for object movies, a checked grid. read_view_nodes tries the sources in a
 * fixed order: the 'NAVG' item, a 'qtvr' track, a lone 'obje' track, and last a plain video track,
 * which gets no grid. The first source present decides, and damage in it is returned as an error
 * instead of leading on to the next. Nodes hold pointers to the tracks of the movie passed in, so
 * that movie has to outlive them.
 */
#include "qtvr/object_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qtvr/navg_record.h"
#include "quicktime/atom_container.h"
#include "quicktime/atom_reader.h"
#include "quicktime/big_endian.h"
#include "quicktime/sample_places.h"
#include "quicktime/sample_table.h"

namespace qtvr {
namespace {

using quicktime::four_char_code;
using base::invalid_data;
namespace codes = quicktime::codes;

// Reads four bytes without a bounds check. The callers compare the atom's size with the offset
// plus four first.
std::uint32_t be32_at(const std::uint8_t* at) { return std::uint32_t(quicktime::read_big_endian(at, 4)); }

using atoms = std::vector<quicktime::container_atom>;

const quicktime::container_atom* find(const atoms& list, four_char_code type, std::uint32_t id = 0) {
    return quicktime::find_container_atom(list, type, id);
}

// Goes by the handler type alone, in the movie's track order, and ignores whether the track is
// enabled.
const quicktime::track* track_of_type(const quicktime::movie& movie, four_char_code handler) {
    for (const quicktime::track& t : movie.tracks)
        if (t.content.handler_type == handler) return &t;
    return nullptr;
}

const quicktime::track* track_with_id(const quicktime::movie& movie, std::uint32_t id) {
    for (const quicktime::track& t : movie.tracks)
        if (t.id == id) return &t;
    return nullptr;
}

// The track that a track's first reference of `type` names, if any.
const quicktime::track* referenced_track(const quicktime::movie& movie, const quicktime::track& from,
                                         four_char_code type) {
    // A 'tref' atom holds one child for each kind of reference, and the child's body is a list of
    // 32-bit track ids, of which the first is used. An id that no track has ends the search with
    // null, and the callers then fall back to another track.
    for (const quicktime::raw_atom& other : from.other) {
        if (other.type != quicktime::codes::tref) continue;
        // The failure stays in this function and is not passed on, so a damaged reference atom
        // counts as having no reference.
        std::optional<base::error> failure;
        quicktime::atom_reader in(other.payload.data(), other.payload.size(), 0, &failure);
        quicktime::atom header;
        std::optional<quicktime::atom_reader> body;
        while (in.next_atom(header, body)) {
            if (header.type == type && body->remaining() >= 4) return track_with_id(movie, body->u32());
        }
    }
    return nullptr;
}

// Disabled video tracks are passed over, unlike in track_of_type.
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
        // Dividing by the media's own time scale makes the starts of different tracks comparable.
        // A scale of zero gives 0 for each sample instead of a division by zero.
        starts.push_back(m.time_scale ? double(time) / m.time_scale : 0);
    });
    return starts;
}

// Takes the first entry of the time table as the length of every frame. An answer of 0 means
// unknown, when the table is empty or the scale is zero, and users of the value have to allow for
// it.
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
    // The index counts from zero. The count is never negative, because the second search starts
    // where the first one stopped, and it is 0 when no sample lies in the range.
    node.first_sample = first;
    node.sample_count = last - first;
}

// Checks the record's length but not its values: a grid with no columns or a loop of 0 gets
// through here, so the caller has to run check_grid on the result.
base::result<node_grid> read_navg(const quicktime::raw_atom& item) {
    const auto record = read_navg_record(item.payload);
    if (!record)
        return invalid_data(0, "the object-movie record ('NAVG') has " + std::to_string(item.payload.size()) +
                                   " bytes, " + std::to_string(navg_record_size) + " needed");
    node_grid g;
    g.kind = "QuickTime VR 1.0 object movie";
    g.version = record->version;
    // Assigns just the base part that the record's angles fill, so the kind and version set above
    // are kept.
    static_cast<grid_angles&>(g) = grid_angles_of(*record);
    g.loop_size = record->loop_size;
    g.movie_type = record->movie_type;
    g.field_of_view = degrees_of(record->field_of_view);
    return g;
}

// The bits are copied and not cast through a pointer, which the aliasing rules of C++ forbid. For
// example, the bits 0x42B40000 give 90.0.
float read_float(quicktime::atom_reader& in) {
    const std::uint32_t bits = in.u32();
    float value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The object sample atom: the grid, the angles as 32-bit floats, the view's duration in media time.
base::result<node_grid> read_obji(const quicktime::container_atom& atom, const quicktime::track& object_track,
                                         const quicktime::track& images) {
    const std::string what = "the object sample ('obji')";
    // Through the field of view; the fields after it are not needed here.
    constexpr std::size_t needed = 60;
    // The reads and skips below add up to exactly 60 bytes: 12 up to the view duration, 16 through
    // the mouse scale, 24 for the six angles and 8 for the two fields of view. Reading a further
    // field means raising this number.
    if (atom.size < needed)
        return invalid_data(atom.offset, what + " has " + std::to_string(atom.size) + " bytes, " +
                                                 std::to_string(needed) + " needed");
    std::optional<base::error> failure;
    quicktime::atom_reader in = atom.reader(&failure);
    node_grid g;
    g.kind = "QuickTime VR 2 object movie";
    g.version = in.u16();
    in.skip(2);
    g.movie_type = in.u16();
    in.skip(6);  // view states: the first is shown
    const std::uint32_t view_duration = in.u32();
    const std::uint32_t columns = in.u32();
    const std::uint32_t rows = in.u32();
    in.skip(4);  // mouse motion scale
    // The values in a braced list are evaluated from left to right, so the three reads follow the
    // stored order. Function arguments would give no such guarantee.
    const float pans[3] = {read_float(in), read_float(in), read_float(in)};
    const float tilts[3] = {read_float(in), read_float(in), read_float(in)};
    in.skip(4);  // minimum field of view
    g.field_of_view = read_float(in);
    // A failed read is noted in the shared failure and not returned at once, so one check after
    // the last read covers them all.
    if (failure) return *failure;
    // Has to come before the casts to int. The limit also keeps rows times columns within an int,
    // as 32767 squared is 1073676289. A zero passes here and is refused by check_grid.
    if (columns > 0x7fff || rows > 0x7fff)
        return invalid_data(atom.offset, what + " names a grid of " + std::to_string(rows) + " rows by " +
                                             std::to_string(columns) + " columns, more than 32767 a side");
    // A NaN or infinite limit would spread to each angle computed from it, so such a sample is
    // refused as a whole.
    for (float angle : pans)
        if (!std::isfinite(angle)) return invalid_data(atom.offset, what + " holds a pan that is not a number");
    for (float angle : tilts)
        if (!std::isfinite(angle)) return invalid_data(atom.offset, what + " holds a tilt that is not a number");
    g.columns = int(columns);
    g.rows = int(rows);
    g.start_pan = pans[0];
    g.end_pan = pans[1];
    g.initial_pan = pans[2];
    // The tilts are stored in another order than the pans: the first value is the end and the
    // second the start. Stored as -20, 90, 0, they give rows that run from 90 down to -20 and a
    // first view at tilt 0.
    g.end_tilt = tilts[0];
    g.start_tilt = tilts[1];
    g.initial_tilt = tilts[2];
    // The view's duration counts the object track's time; a frame's, the image track's.
    const double view_seconds =
            object_track.content.time_scale ? double(view_duration) / object_track.content.time_scale : 0;
    const double frame = first_frame_seconds(images);
    // The loop is the number of frames that fit into one view, at least 1, and 1 when the frame
    // length is unknown. Rounding matters: a view of 180 and frames of 60 units at scale 600 give
    // 0.3 / 0.1, which in doubles falls just below 3 and would be cut to 2.
    g.loop_size = frame > 0 ? std::max(1, int(std::lround(view_seconds / frame))) : 1;
    return g;
}

// Answers an error, or nothing when the grid can be used. Both grid formats pass through here,
// with the text naming the source. The loop check matters for 'NAVG', whose loop size comes
// straight from the file, while read_obji gives at least 1.
base::status check_grid(const node_grid& g, const std::string& what) {
    if (g.columns < 1 || g.rows < 1)
        return invalid_data(0, what + " names a grid of " + std::to_string(g.rows) + " rows by " +
                                   std::to_string(g.columns) + " columns");
    if (g.loop_size < 1)
        return invalid_data(0, what + " names a loop of " + std::to_string(g.loop_size) + " frames a view");
    return std::nullopt;
}

// A node name as stored (a string atom: usage, length, bytes), kept to printable ASCII.
std::string read_name(const quicktime::container_atom* atom) {
    // A missing or too short atom gives an empty name, which the caller replaces by one made from
    // the node's id.
    if (!atom || atom->size < 4) return {};
    // The stored length is capped by what the atom really holds: a length of 300 in an atom of 20
    // bytes reads 16.
    const std::size_t length = std::min<std::size_t>(quicktime::read_big_endian(atom->body + 2, 2), atom->size - 4);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 0x80 on compare as large values. Each of them becomes a
        // '?', so a character stored in two bytes gives two.
        const unsigned char c = atom->body[4 + i];
        if (c == 0) break;
        text += c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    return text;
}

// The one object sample of an object track that starts at `start` seconds, or its first.
base::result<quicktime::container_atom> object_sample_at(const quicktime::track& track,
                                                              const std::vector<std::uint8_t>& bytes, double start,
                                                              atoms& storage) {
    // Passing the file's size lets the places be checked against it before they are used as
    // offsets into the bytes.
    auto places = quicktime::sample_places(track, bytes.size());
    if (!places) return places.failure();
    if (places->empty()) return invalid_data(0, "the object track ('obje') holds no sample");
    const std::vector<double> starts = sample_starts(track);
    std::size_t chosen = 0;
    // Times from tracks with different scales seldom match to the last bit, hence the tolerance of
    // a microsecond. With no match the first sample stands, and of several matches the last one
    // wins.
    for (std::size_t i = 0; i < starts.size() && i < places->size(); ++i)
        if (std::fabs(starts[i] - start) < 1e-6) chosen = i;
    const quicktime::sample_place& place = (*places)[chosen];
    auto atoms = quicktime::read_atom_container(bytes.data() + place.offset, place.size, place.offset);
    if (!atoms) return atoms.failure();
    // The list moves into storage owned by the caller, which keeps it until the returned atom has
    // been read.
    storage = std::move(*atoms);
    const quicktime::container_atom* found = find(storage, codes::obji);
    if (!found) return invalid_data(place.offset, "the object track's sample holds no object sample ('obji')");
    return *found;
}

base::result<view_node> object_node(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes,
                                         const quicktime::track& object_track, double start, double end) {
    // The track that the object track itself refers to comes first, and it may be a disabled one.
    // The fallback takes the first enabled video track.
    const quicktime::track* images = referenced_track(movie, object_track, codes::imgt);
    if (!images) images = first_enabled_video(movie);
    if (!images) return invalid_data(0, "the object track names no image track, and the movie has no video track");
    atoms storage;
    auto sample = object_sample_at(object_track, bytes, start, storage);
    if (!sample) return sample.failure();
    auto grid = read_obji(*sample, object_track, *images);
    if (!grid) return grid.failure();
    if (auto bad = check_grid(*grid, "the object sample ('obji')")) return *bad;
    // The name stays empty here: in a multi-node movie the caller knows it, and a lone object
    // track has none.
    view_node node;
    node.grid = *grid;
    place_frames(node, *images, start, end);
    return node;
}

// QuickTime VR 2: the world in the 'qtvr' track's sample description lists the nodes; the k-th
// sample of that track describes the k-th node and lasts as long as the node's frames.
base::result<view_nodes> read_qtvr_track(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes,
                                              const quicktime::track& track) {
    const auto& descriptions = track.content.samples.descriptions;
    if (descriptions.empty()) return invalid_data(0, "the QuickTime VR track has no sample description");
    const std::vector<std::uint8_t>& description = descriptions.front();
    // The first 16 bytes are the general head of a sample description: size, format, reserved
    // bytes and data reference index. The atoms of the world start right after it.
    if (description.size() < 16) return invalid_data(0, "the QuickTime VR track's sample description is too short");
    auto world = quicktime::read_atom_container(description.data() + 16, description.size() - 16, 0);
    if (!world) return world.failure();
    // Stays 0 when the header is missing or shorter than the 12 bytes needed to reach the id at
    // offset 8. If no node has this id, the result keeps its default initial node.
    std::uint32_t default_node = 0;
    if (const quicktime::container_atom* header = find(*world, codes::vrsc); header && header->size >= 12)
        default_node = be32_at(header->body + 8);
    const quicktime::container_atom* parent = find(*world, codes::vrnp);
    if (!parent) return invalid_data(0, "the QuickTime VR world lists no nodes ('vrnp')");
    auto listed = quicktime::children_of(*parent);
    if (!listed) return listed.failure();

    auto places = quicktime::sample_places(track, bytes.size());
    if (!places) return places.failure();
    const std::vector<double> starts = sample_starts(track);
    // Looked up once for the whole world, since the object nodes share one object track. It may be
    // null in a movie of panoramas, so its absence is an error just when an object node turns up.
    const quicktime::track* object_track = referenced_track(movie, track, codes::obje);
    if (!object_track) object_track = track_of_type(movie, codes::obje);

    view_nodes result;
    // Counts node entries and not list positions, so atoms of other types in the list do not shift
    // a node away from its sample.
    std::size_t index = 0;
    for (const quicktime::container_atom& entry : *listed) {
        if (entry.type != codes::vrni) continue;
        auto location = quicktime::children_of(entry);
        if (!location) return location.failure();
        const quicktime::container_atom* place = find(*location, codes::nloc);
        if (!place || place->size < 8)
            return invalid_data(entry.offset, "node " + std::to_string(entry.id) + " has no node location ('nloc')");
        // The location's first four bytes are passed over; the node's type is in the second four.
        const four_char_code type = be32_at(place->body + 4);
        view_node node;
        // The node's own sample carries its header and name.
        const double start = index < starts.size() ? starts[index] : 0;
        double end = index + 1 < starts.size() ? starts[index + 1] : 1e300;
        // A node without a sample of its own is accepted and named after its id, but a sample that
        // is there and cannot be read ends the whole reading.
        if (index < places->size()) {
            const quicktime::sample_place& sample = (*places)[index];
            auto info = quicktime::read_atom_container(bytes.data() + sample.offset, sample.size, sample.offset);
            if (!info) return info.failure();
            if (const quicktime::container_atom* header = find(*info, codes::ndhd); header && header->size >= 16) {
                // The id of the name atom lies at offset 12, hence the 16 bytes asked for above.
                // An id of 0 means that no name is given.
                const std::uint32_t name_id = be32_at(header->body + 12);
                if (name_id != 0) node.name = read_name(find(*info, codes::name, name_id));
            }
        }
        if (node.name.empty()) node.name = "node " + std::to_string(entry.id);
        if (type == codes::obje) {
            if (!object_track) return invalid_data(entry.offset, "an object node without an object track ('obje')");
            auto object = object_node(movie, bytes, *object_track, start, end);
            if (!object) return object.failure();
            // Has to precede the move, which overwrites the whole node, including the name found
            // above.
            object->name = node.name;
            node = std::move(*object);
        } else {
            // Every type other than an object is marked as a panorama and gets neither grid nor
            // images. A type that is not 'pano' either is shown in the name.
            node.panorama = true;
            if (type != codes::pano)
                node.name += " (a node of type '" + quicktime::code_text(type) + "')";
        }
        // Has to come before push_back: the size at this moment is the index that the node is
        // about to get.
        if (entry.id == default_node) result.initial = result.nodes.size();
        result.nodes.push_back(std::move(node));
        ++index;
    }
    if (result.nodes.empty()) return invalid_data(parent->offset, "the QuickTime VR world lists no nodes");
    return result;
}

// Answers the first 'ctyp' item with a payload of exactly four bytes, as text. Items of another
// size are passed over, and an empty string means that none was found.
std::string controller_of(const quicktime::movie& movie) {
    for (const quicktime::raw_atom& item : movie.items)
        if (item.type == quicktime::codes::ctyp && item.payload.size() == 4)
            return quicktime::code_text(be32_at(item.payload.data()));
    return {};
}

}  // namespace

base::result<view_nodes> read_view_nodes(const quicktime::movie& movie, const std::vector<std::uint8_t>& bytes) {
    const std::string controller = controller_of(movie);
    // Every grid gets the movie's controller and the view it opens at, decided here once.
    auto with_controller = [&](view_nodes found) {
        for (view_node& node : found.nodes) {
            // Panoramas have no grid and are left unchanged.
            if (!node.grid) continue;
            node.grid->controller = controller;
            // When no initial view can be derived from the grid, a default grid_view is used, so
            // opens_at is set in either case.
            node.grid->opens_at = initial_view(*node.grid).value_or(grid_view{});
        }
        return found;
    };
    // Each path past the type check returns, so the first 'NAVG' item settles the matter and later
    // ones are not read.
    for (const quicktime::raw_atom& item : movie.items) {
        if (item.type != quicktime::codes::NAVG) continue;
        auto grid = read_navg(item);
        if (!grid) return grid.failure();
        if (auto bad = check_grid(*grid, "the object-movie record ('NAVG')")) return *bad;
        const quicktime::track* images = first_enabled_video(movie);
        if (!images) return invalid_data(0, "the movie has no enabled video track");
        view_node node;
        node.grid = *grid;
        // From 0 to a time beyond any real movie, so all samples of the track belong to the single
        // node.
        place_frames(node, *images, 0, 1e300);
        return with_controller({{std::move(node)}, 0});
    }
    // Has to be tried before the lone object track: a movie with object nodes also holds an 'obje'
    // track, and its list of nodes would otherwise shrink to one.
    if (const quicktime::track* track = track_of_type(movie, codes::qtvr)) {
        auto found = read_qtvr_track(movie, bytes, *track);
        if (!found) return found.failure();
        return with_controller(std::move(*found));
    }
    if (const quicktime::track* object_track = track_of_type(movie, codes::obje)) {
        auto node = object_node(movie, bytes, *object_track, 0, 1e300);
        if (!node) return node.failure();
        return with_controller({{std::move(*node)}, 0});
    }
    // A plain movie becomes one node over its whole video track. Without a grid there is nowhere
    // to put the controller, so with_controller is not needed.
    const quicktime::track* images = first_enabled_video(movie);
    if (!images) return invalid_data(0, "the movie has no enabled video track");
    view_node node;
    place_frames(node, *images, 0, 1e300);
    return view_nodes{{std::move(node)}, 0};
}

}  // namespace qtvr
