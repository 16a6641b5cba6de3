/*
 * Builds the movie from the inside out: small helpers encode atoms, movie's methods encode the
 * samples and the world, and file() lays the samples out and wraps three tracks around them. The
 * media data precedes the movie atom, so sample offsets are known before any track is built. Tests
 * set movie's fields and then call file(), which computes everything afresh from them. The fields
 * are not checked against each other, so a test can also forge a movie that contradicts itself.
 */
#pragma once
// Test support: a QuickTime VR 2 movie forged in memory, as authoring tools laid them out. A 'qtvr'
// track whose sample description holds the world (its header, the list of nodes with each one's
// location) and whose samples hold each node's header and name; an 'obje' track whose one sample
// holds the object node's 'obji'; the object image track, named by the object track's reference.
// The object node comes first and owns every frame; the other nodes follow it in time.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/atom_forge.h"

namespace qtvr_forge {

using quicktime_forge::atom;
using quicktime_forge::be16;
using quicktime_forge::be32;
using quicktime_forge::bytes;
using quicktime_forge::cat;
using quicktime_forge::full_atom;
using quicktime_forge::text;
using quicktime_forge::zeros;

// Copies the bit pattern instead of converting the value, so 1.0f is written as 3f 80 00 00.
inline bytes f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return be32(bits);
}

// An atom of a QuickTime atom container: size, type, ID, reserved, child count, reserved, body.
inline bytes qt_atom(const char* type, std::uint32_t id, std::uint16_t children, const bytes& body) {
    // The 20 is the header itself: 4 + 4 + 4 + 2 + 2 + 4 bytes. The child count is written as
    // given, so the caller must keep it equal to the number of atoms in the body.
    return cat({be32(std::uint32_t(20 + body.size())), text(type), be32(id), be16(0), be16(children), be32(0), body});
}

// Takes only the top-level atoms, already encoded with their children; their number becomes the
// root's child count.
inline bytes qt_container(const std::vector<bytes>& atoms) {
    bytes inside;
    for (const bytes& a : atoms) inside.insert(inside.end(), a.begin(), a.end());
    return cat({zeros(12), qt_atom("sean", 1, std::uint16_t(atoms.size()), inside)});
}

// The type must have four letters, since text() writes it without padding and the fields after it
// would shift. The pointer is not owned.
struct node {
    std::uint32_t id = 1;
    std::string name;
    const char* type = "obje";  // or "pano"
};

// The defaults agree with each other: 3 columns x 2 rows x 1 frame per view makes the 6 frames,
// which last 6 x 60 = 360 units, or 0.6 seconds. Each frame has its own length and fill byte, so
// one read from a wrong place can be told apart.
struct movie {
    std::vector<bytes> frames = {bytes(10, 0xa1), bytes(20, 0xb2), bytes(30, 0xc3), bytes(40, 0xd4), bytes(50, 0xe5),
                                 bytes(60, 0xf6)};
    const char* codec = "jpeg";
    std::uint16_t width = 160, height = 120;
    std::uint32_t columns = 3, rows = 2;
    float pans[3] = {0, 360, 120};     // minimum, maximum, default
    float tilts[3] = {-30, 30, -30};   // minimum, maximum, default
    std::uint32_t frame_duration = 60;  // in the time scale, 600
    // Only lengthens the view duration in the object sample; a test that raises it must supply the
    // additional frames itself.
    std::uint32_t frames_per_view = 1;
    // The object node must stay first, because file() gives the first node the whole duration of
    // the frames.
    std::vector<node> nodes = {{1, "Teapot", "obje"}};
    std::uint32_t default_node = 1;
    bytes obji_override;  // replaces the object sample atom's body when not empty

    // Each node becomes a `vrni` atom carrying the node's ID, with one `nloc` child; the list's
    // child count is the number of nodes.
    bytes world() const {
        bytes listed;
        for (const node& n : nodes) {
            const bytes location = cat({be16(2), be16(0), text(n.type), be32(0), be32(0), be32(0), be32(0)});
            const bytes entry = qt_atom("vrni", n.id, 1, qt_atom("nloc", 1, 0, location));
            listed.insert(listed.end(), entry.begin(), entry.end());
        }
        const bytes header = cat({be16(2), be16(0), be32(0), be32(default_node), be32(0), be32(0), be32(0)});
        return qt_container({qt_atom("vrsc", 1, 0, header), qt_atom("vrnp", 1, std::uint16_t(nodes.size()), listed)});
    }
    bytes node_info(const node& n) const {
        const bytes header = cat({be16(2), be16(0), text(n.type), be32(n.id), be32(1), be32(0), be32(0), be32(0)});
        // The length precedes the letters, with no terminator or padding: "Teapot" makes a body of
        // 4 + 6 = 10 bytes.
        const bytes name = cat({be16(1), be16(std::uint16_t(n.name.size())), text(n.name)});
        return qt_container({qt_atom("ndhd", 1, 0, header), qt_atom("name", 1, 0, name)});
    }
    std::uint32_t object_duration() const { return std::uint32_t(frames.size()) * frame_duration; }
    bytes object_sample() const {
        // The override replaces only the atom's body, and the sizes around it follow its length.
        // An empty override means none, so an empty body cannot be forged this way.
        const bytes body = !obji_override.empty()
                                   ? obji_override
                                   : cat({be16(2), be16(0), be16(1), be16(1), be16(1), be16(1),
                                          be32(frame_duration * frames_per_view), be32(columns), be32(rows), f32(1), f32(pans[0]),
                                          f32(pans[1]), f32(pans[2]), f32(tilts[0]), f32(tilts[1]), f32(tilts[2]),
                                          f32(5), f32(60), f32(60), f32(0), f32(0), f32(1), f32(10), be32(0), be32(0)});
        return qt_container({qt_atom("obji", 1, 0, body)});
    }

    // One track: every sample in a chunk of its own at the offsets given.
    static bytes track(std::uint32_t id, const char* handler, const bytes& description,
                       const std::vector<std::uint32_t>& sizes, const std::vector<std::uint32_t>& durations,
                       const std::vector<std::uint32_t>& offsets, const bytes& references, std::uint16_t width,
                       std::uint16_t height) {
        // One total serves both the track and the media header, as movie and media share the time
        // scale of 600.
        std::uint32_t total = 0;
        for (std::uint32_t d : durations) total += d;
        const bytes tkhd = full_atom("tkhd", 0xf, cat({be32(0), be32(0), be32(id), be32(0), be32(total), zeros(8),
                                                       be16(0), be16(0), be16(0), be16(0),
                                                       quicktime_forge::identity_matrix(), be32(width << 16),
                                                       be32(height << 16)}));
        const bytes mdhd = full_atom("mdhd", 0, cat({be32(0), be32(0), be32(600), be32(total), be16(0), be16(0)}));
        const bytes hdlr = full_atom("hdlr", 0, cat({text("mhlr"), text(handler), be32(0), be32(0), be32(0), bytes{0}}));
        // Compared as a std::string because == on two char pointers would compare addresses.
        const bytes media_header = std::string(handler) == "vide"
                                           ? full_atom("vmhd", 1, cat({be16(0x40), zeros(6)}))
                                           : atom("gmhd", full_atom("gmin", 0, cat({be16(0x40), zeros(6), be16(0), be16(0)})));
        const bytes dinf = atom("dinf", full_atom("dref", 0, cat({be32(1), full_atom("alis", 1, {})})));
        bytes times, size_table, chunk_table;
        // Each sample gets an entry of its own with count 1, even where neighbours last equally
        // long, so the entry count is simply the number of durations.
        for (std::uint32_t d : durations) times = cat({times, be32(1), be32(d)});
        for (std::uint32_t s : sizes) size_table = cat({size_table, be32(s)});
        for (std::uint32_t o : offsets) chunk_table = cat({chunk_table, be32(o)});
        // The single `stsc` entry puts one sample in every chunk from the first on, so sizes,
        // durations and offsets must have the same length. The leading zero in `stsz` says that a
        // size for each sample follows.
        const bytes stbl = atom("stbl", cat({full_atom("stsd", 0, cat({be32(1), description})),
                                             full_atom("stts", 0, cat({be32(std::uint32_t(durations.size())), times})),
                                             full_atom("stsc", 0, cat({be32(1), be32(1), be32(1), be32(1)})),
                                             full_atom("stsz", 0, cat({be32(0), be32(std::uint32_t(sizes.size())), size_table})),
                                             full_atom("stco", 0, cat({be32(std::uint32_t(offsets.size())), chunk_table}))}));
        const bytes minf = atom("minf", cat({media_header, dinf, stbl}));
        return atom("trak", cat({tkhd, atom("mdia", cat({mdhd, hdlr, minf})), references}));
    }

    bytes file() const {
        const bytes ftyp = atom("ftyp", cat({text("qt  "), be32(0x20050300), text("qt  ")}));
        // The media data: the frames, the node samples, the object sample, back to back.
        std::vector<bytes> samples = frames;
        // This order fixes the indices used below: by default frames are 0 to 5, the node 6 and
        // the object sample 7.
        for (const node& n : nodes) samples.push_back(node_info(n));
        samples.push_back(object_sample());
        bytes data;
        std::vector<std::uint32_t> offsets, sizes;
        // The file type atom takes 20 bytes and the media data's header 8, so the first frame
        // starts at 28, the second at 38 and the third at 58.
        const std::uint32_t data_start = std::uint32_t(ftyp.size() + 8);
        for (const bytes& s : samples) {
            offsets.push_back(data_start + std::uint32_t(data.size()));
            sizes.push_back(std::uint32_t(s.size()));
            data.insert(data.end(), s.begin(), s.end());
        }
        const std::size_t frame_count = frames.size();
        auto part = [](const std::vector<std::uint32_t>& all, std::size_t from, std::size_t count) {
            return std::vector<std::uint32_t>(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(from + count));
        };
        // The 86 is the length of this whole description, counted by hand with its own size field;
        // it must change with the fields and holds only for a four-letter codec.
        const bytes video_description = cat({be32(86), text(codec), zeros(6), be16(1), be16(0), be16(0), text("test"),
                                             be32(0), be32(512), be16(width), be16(height), be32(72 << 16),
                                             be32(72 << 16), be32(0), be16(1), zeros(32), be16(24), be16(0xffff)});
        const bytes video = track(1, "vide", video_description, part(sizes, 0, frame_count),
                                  std::vector<std::uint32_t>(frame_count, frame_duration), part(offsets, 0, frame_count),
                                  {}, width, height);
        std::vector<std::uint32_t> node_durations;
        // With two nodes and default frames the durations are 360 and 60, so the second node
        // starts where the object's frames end.
        for (std::size_t i = 0; i < nodes.size(); ++i) node_durations.push_back(i == 0 ? object_duration() : frame_duration);
        const bytes world_description = cat({text("qtvr"), zeros(6), be16(1), world()});
        // The references form a chain by track ID: this track names 2, the object track, which
        // names 1, the image track. Renumbering a track means changing the reference to it. The 4
        // adds the size field to the description's length.
        const bytes qtvr = track(3, "qtvr", cat({be32(std::uint32_t(4 + world_description.size())), world_description}),
                                 part(sizes, frame_count, nodes.size()), node_durations,
                                 part(offsets, frame_count, nodes.size()), atom("tref", atom("obje", be32(2))), width,
                                 height);
        const bytes object = track(2, "obje", cat({be32(16), be32(0), zeros(6), be16(1)}),
                                   part(sizes, frame_count + nodes.size(), 1), {object_duration()},
                                   part(offsets, frame_count + nodes.size(), 1), atom("tref", atom("imgt", be32(1))),
                                   width, height);
        // The closing 4 is the next free track ID, one above the highest used here.
        const bytes mvhd = full_atom("mvhd", 0, cat({be32(0), be32(0), be32(600), be32(object_duration()), be32(0x10000),
                                                     be16(0x100), zeros(10), quicktime_forge::identity_matrix(),
                                                     zeros(24), be32(4)}));
        const bytes moov = atom("moov", cat({mvhd, video, object, qtvr, atom("udta", atom("ctyp", text("qtvr")))}));
        // The media data must directly follow the file type atom, since data_start counts on it;
        // an atom put between them would shift every chunk offset.
        return cat({ftyp, atom("mdat", data), moov});
    }
};

}  // namespace qtvr_forge
