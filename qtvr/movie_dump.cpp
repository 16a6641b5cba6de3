/*
 * Renders a movie's header, tracks, object-movie record and controller type as labelled lines or
 * as one JSON object. The values are first gathered into ordered lists of names and values, and
 * only the last step looks at the format, so both forms carry the same fields in the same order.
 * Values marked as text stay raw until they are printed, because a terminal and a JSON parser need
 * different escaping.
 */
#include "qtvr/movie_dump.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "qtvr/navg_record.h"
#include "base/outside_text.h"
#include "quicktime/big_endian.h"
#include "quicktime/sample_table.h"

namespace qtvr {

namespace {

using namespace quicktime;

// Needs four readable bytes at the pointer; the controller branch of dump_movie checks the
// payload's size before it calls this.
four_char_code code_at(const std::uint8_t* at) { return four_char_code(read_big_endian(at, 4)); }

// Whole numbers (counts, times, durations) exactly; angles and other fractions to six digits.
std::string number(double value) {
    char text[40];
    if (value == double(std::int64_t(value)) && std::fabs(value) < 9.0e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A list of named values that prints as "name value, ..." or as a JSON object.
class fields {
public:
    fields& add(const std::string& name, const std::string& value, bool is_text) {
        entries_.push_back({name, value, is_text});
        return *this;
    }
    fields& text(const std::string& name, const std::string& value) { return add(name, value, true); }
    fields& value(const std::string& name, double v) { return add(name, number(v), false); }
    // The value is printed unquoted and unescaped in both formats, so it must already be valid
    // JSON, such as true or false.
    fields& raw(const std::string& name, const std::string& json) { return add(name, json, false); }

    std::string as_text() const {
        std::string out;
        for (const auto& e : entries_) {
            if (!out.empty()) out += ", ";
            out += e.name + " " + (e.is_text ? base::terminal_safe(e.value) : e.value);
        }
        return out;
    }
    std::string as_json() const {
        std::string out = "{";
        for (const auto& e : entries_) {
            // The opening brace already makes the size 1, so only a longer string means that an
            // entry came before and needs a comma.
            if (out.size() > 1) out += ", ";
            std::string name = e.name;
            // Only the JSON keys change: "time scale" becomes "time_scale" there and keeps its
            // space in the text form.
            for (char& letter : name)
                if (letter == ' ') letter = '_';
            out += base::json_string(name) + ": " + (e.is_text ? base::json_string(e.value) : e.value);
        }
        return out + "}";
    }

private:
    struct entry {
        std::string name, value;
        bool is_text;
    };
    std::vector<entry> entries_;
};

fields track_fields(const track& t, const codec_namer& name_codec) {
    const media& m = t.content;
    fields f;
    f.value("id", t.id);
    f.text("media type", code_text(m.handler_type));
    std::string codecs, decoders;
    for (const auto& description : m.samples.descriptions) {
        // A sample description begins with its own 4-byte size, so the codec's code stands at
        // offset 4.
        four_char_code format = code_at(description.data() + 4);
        if (!codecs.empty()) codecs += " ";
        codecs += code_text(format);
        // Each sample description of a video track is looked up once. A codec the namer does not
        // know adds "none", so the decoder field still appears; without a namer, or for other
        // media, it is left out.
        if (name_codec && m.handler_type == codes::vide) {
            const std::string name = name_codec(format);
            if (!decoders.empty()) decoders += ", ";
            decoders += name.empty() ? "none" : name;
        }
    }
    f.text("codec", codecs);
    if (!decoders.empty()) f.text("decoder", decoders);
    f.value("frames", m.samples.sample_count);
    // Track dimensions are 16.16 fixed point: 41943040 / 65536 gives a width of 640.
    f.value("width", t.width / 65536.0);
    f.value("height", t.height / 65536.0);
    f.value("time scale", m.time_scale);
    // Only the first entry of the time table is shown, so a track with varying frame durations
    // reports its first one, and an empty table gives 0.
    f.value("frame duration", m.samples.times.empty() ? 0 : m.samples.times.front().duration);
    f.value("duration", double(m.duration));
    f.raw("enabled", (t.flags & track_enabled) ? "true" : "false");
    return f;
}

fields record_fields(const navg_record& r) {
    fields f;
    f.value("version", r.version).value("columns", r.columns).value("rows", r.rows).value("reserved", r.reserved);
    f.value("loop size", r.loop_size).value("frame duration", r.frame_duration).value("movie type", r.movie_type);
    f.value("loop ticks", r.loop_ticks).value("field of view", degrees_of(r.field_of_view));
    f.value("start pan", degrees_of(r.start_pan)).value("end pan", degrees_of(r.end_pan));
    f.value("end tilt", degrees_of(r.end_tilt)).value("start tilt", degrees_of(r.start_tilt));
    f.value("initial pan", degrees_of(r.initial_pan)).value("initial tilt", degrees_of(r.initial_tilt));
    f.value("reserved end", r.reserved_end);
    return f;
}

}  // namespace

std::string dump_movie(const quicktime::movie& m, const std::string& path, dump_format format,
                       const codec_namer& name_codec) {
    fields header;
    header.text("file", path);
    header.value("time scale", m.time_scale).value("duration", double(m.duration));
    header.value("current time", m.current_time).value("poster time", m.poster_time);
    header.value("preview time", m.preview_time).value("preview duration", m.preview_duration);
    header.value("tracks", double(m.tracks.size()));

    std::vector<fields> tracks;
    for (const track& t : m.tracks) tracks.push_back(track_fields(t, name_codec));

    std::optional<fields> object;
    std::optional<std::string> controller;
    std::string record_problem;
    for (const raw_atom& item : m.items) {
        // The first readable record wins. An item of the wrong size leaves object unset, so a
        // later NAVG item can still supply the record, and the dump then shows both the record and
        // the problem.
        if (item.type == codes::NAVG && !object) {
            if (auto record = read_navg_record(item.payload)) {
                object = record_fields(*record);
                // The record stores angles, not a row and a column; these are worked out from its
                // grid and left out when no view results.
                if (auto view = initial_view(grid_angles_of(*record))) {
                    object->value("initial row", view->row).value("initial column", view->column);
                }
            } else {
                record_problem = "NAVG item of " + std::to_string(item.payload.size()) + " bytes, not " +
                                 std::to_string(navg_record_size);
            }
        } else if (item.type == codes::ctyp && !controller) {
            // Either result sets controller, so later ctyp items are ignored. A payload of 6 bytes
            // is reported as "item of 6 bytes" instead of being read as a code.
            controller = item.payload.size() == 4
                             ? code_text(code_at(item.payload.data()))
                             : "item of " + std::to_string(item.payload.size()) + " bytes";
        }
    }

    std::ostringstream out;
    if (format == dump_format::text) {
        out << "movie: " << header.as_text() << "\n";
        // Tracks are numbered from 1 by position, which is separate from the id each track
        // carries.
        for (std::size_t i = 0; i < tracks.size(); ++i) out << "track " << i + 1 << ": " << tracks[i].as_text() << "\n";
        if (object) out << "object movie: " << object->as_text() << "\n";
        if (!record_problem.empty()) out << "object movie: " << record_problem << "\n";
        // The code comes from the movie and is escaped here; record_problem holds only fixed words
        // and sizes.
        if (controller) out << "controller type: " << base::terminal_safe(*controller) << "\n";
    } else {
        out << "{\"movie\": " << header.as_json() << ", \"tracks\": [";
        for (std::size_t i = 0; i < tracks.size(); ++i) out << (i ? ", " : "") << tracks[i].as_json();
        out << "]";
        if (object) out << ", \"object_movie\": " << object->as_json();
        if (!record_problem.empty()) out << ", \"object_movie_problem\": " << base::json_string(record_problem);
        if (controller) out << ", \"controller_type\": " << base::json_string(*controller);
        out << "}\n";
    }
    return out.str();
}

}  // namespace qtvr
