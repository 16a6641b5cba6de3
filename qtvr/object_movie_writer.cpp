// Turns the linear movie of one capture into a QuickTime VR 1.0 object movie: the first video
// track goes into a new movie in an intermediate file, with the object-movie record and the
// controller type as user data, and that movie is flattened into the output file.
#include "qtvr/object_movie_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "qtvr/object_movie_steps.h"
#include "quicktime/file.h"
#include "quicktime/free_file.h"
#include "quicktime/movie_toolbox.h"
#include "win32/windows_api.h"

namespace {

constexpr OSType code_of(const char (&text)[5]) {
    return (OSType(std::uint8_t(text[0])) << 24) | (OSType(std::uint8_t(text[1])) << 16) |
           (OSType(std::uint8_t(text[2])) << 8) | OSType(std::uint8_t(text[3]));
}

constexpr OSType creator_code = code_of("TVOD");
constexpr OSType navg_type = code_of("NAVG");
constexpr OSType controller_type_item = code_of("ctyp");
constexpr OSType standard_object_controller = code_of("stna");
constexpr long create_flags = createMovieFileDeleteCurFile | createMovieFileDontCreateResFile;  // 0x90000000
constexpr long flatten_flags =
    flattenAddMovieToDataFork | flattenDontInterleaveFlatten | flattenForceMovieResourceBeforeMovieData;  // 73

constexpr float start_pan = 0.0f, end_pan = 360.0f, start_tilt = 90.0f, end_tilt = -20.0f;
constexpr std::int16_t loop_size = 1;
constexpr std::size_t path_buffer_size = 260;

std::int16_t grid_rows = 0, grid_columns = 0;
conversion_outcome outcome;

// Notes the first failing step of the conversion and its cause: the one given, or what the
// library said of the operation that has just failed. Answers the code.
OSErr step(OSErr code, const char* name, std::string cause = {}) {
    if (code != noErr && outcome.code == noErr) {
        outcome.code = code;
        outcome.failed_step = name;
        outcome.cause = cause.empty() ? quicktime::last_failure_detail() : std::move(cause);
    }
    return code;
}

void put16(std::uint8_t* at, std::int32_t value) {
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

void put32(std::uint8_t* at, std::int64_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(std::uint32_t(value) >> (24 - 8 * i));
}

// Degrees as signed 16.16 fixed point, truncated toward zero. The views of an odd grid (no
// rows, a view time far past the frames) lie beyond what 16.16 holds: they saturate, and a
// non-number is 0, rather than converting out of range.
std::int32_t fixed_degrees(float angle) {
    const double fixed = std::trunc(double(angle) * 65536.0);
    if (std::isnan(fixed)) return 0;
    if (fixed >= 2147483647.0) return INT32_MAX;
    if (fixed <= -2147483648.0) return INT32_MIN;
    return std::int32_t(fixed);
}

std::string spec_path(const FSSpec& spec) {
    return std::string(spec.folder, strnlen(spec.folder, sizeof spec.folder)) +
           std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

}  // namespace

void set_conversion_grid(std::int16_t rows, std::int16_t columns) {
    grid_rows = rows;
    grid_columns = columns;
}

conversion_outcome last_conversion_outcome() { return outcome; }

std::array<std::uint8_t, 48> navg_record(std::int16_t rows, std::int16_t columns, TimeValue frame_duration,
                                         float initial_pan, float initial_tilt) {
    std::array<std::uint8_t, 48> record{};
    std::uint8_t* r = record.data();
    put16(r + 0, 1);  // version
    put16(r + 2, columns);
    put16(r + 4, rows);
    put16(r + 6, 0);
    put16(r + 8, loop_size);
    put16(r + 10, frame_duration & 0xffff);  // its low 16 bits
    put16(r + 12, 1);                        // a standard object
    put16(r + 14, 0);                        // loop ticks
    put32(r + 16, fixed_degrees(180.0f));    // field of view
    put32(r + 20, fixed_degrees(start_pan));
    put32(r + 24, fixed_degrees(end_pan));
    put32(r + 28, fixed_degrees(end_tilt));  // the end tilt stands before the start tilt
    put32(r + 32, fixed_degrees(start_tilt));
    put32(r + 36, fixed_degrees(initial_pan));
    put32(r + 40, fixed_degrees(initial_tilt));
    put32(r + 44, 0);
    return record;
}

void intermediate_name(FSSpec& spec) {
    if (spec.name[0] == 0) return;
    unsigned char& last = spec.name[spec.name[0]];
    last = last == 't' ? '@' : 't';
}

OSErr view_angles(TimeValue time, TimeValue frame_duration, std::int16_t columns, std::int16_t rows,
                  std::int16_t loop_size_, float start_pan_, float end_pan_, float start_tilt_, float end_tilt_,
                  float* pan, float* tilt) {
    // Without a frame duration or a column the view index cannot be split: view 0.
    std::int32_t q = 0;
    if (frame_duration != 0 && loop_size_ != 0 && columns != 0) q = (time / frame_duration) / loop_size_;
    std::int16_t column = columns != 0 ? std::int16_t(q % columns) : 0;
    std::int16_t row = columns != 0 ? std::int16_t(q / columns) : 0;
    double pan_range = double(end_pan_) - double(start_pan_);
    double pan_value;
    if (columns == 1 || columns == 0) pan_value = start_pan_;
    else if (pan_range == 360.0) pan_value = start_pan_ + pan_range / columns * column;
    else pan_value = start_pan_ + pan_range / (columns - 1) * column;
    double tilt_value;
    if (rows == 1) tilt_value = start_tilt_;
    else tilt_value = start_tilt_ - (double(start_tilt_) - double(end_tilt_)) / (rows - 1) * row;
    *pan = float(pan_value);
    *tilt = float(tilt_value);
    return noErr;
}

OSErr set_controller_type(Movie movie, OSType code) {
    if (!movie) return writer_param_error;
    UserData user_data = GetMovieUserData(movie);
    if (!user_data) return writer_param_error;
    std::uint8_t bytes[4] = {std::uint8_t(code >> 24), std::uint8_t(code >> 16), std::uint8_t(code >> 8),
                             std::uint8_t(code)};
    return SetUserDataItem(user_data, bytes, 4, controller_type_item, 0);
}

OSErr copy_first_video_track(Movie source, Movie new_movie) {
    ClearMoviesStickyError();
    Track source_track = GetMovieIndTrackType(source, 1, VideoMediaType, movieTrackMediaType);
    if (!source_track) return writer_param_error;
    Media source_media = GetTrackMedia(source_track);
    Fixed width = 0, height = 0;
    GetTrackDimensions(source_track, &width, &height);
    Track new_track = NewMovieTrack(new_movie, width, height, GetTrackVolume(source_track));
    OSType media_type = 0;
    GetMediaHandlerDescription(source_media, &media_type, nullptr, nullptr);
    NewTrackMedia(new_track, media_type, GetMediaTimeScale(source_media), nullptr, 0);
    InsertTrackSegment(source_track, new_track, 0, GetTrackDuration(source_track), 0);
    CopyTrackSettings(source_track, new_track);
    SetTrackLayer(new_track, GetTrackLayer(source_track));
    SetTrackEnabled(new_track, true);
    return GetMoviesStickyError();
}

OSErr build_intermediate_movie(const FSSpec* intermediate, const FSSpec* temporary) {
    Movie new_movie = nullptr, temporary_movie = nullptr;
    short new_file = 0, temporary_file = 0;
    short resource_id = movieInDataForkResID;

    OSErr code = step(CreateMovieFile(intermediate, creator_code, -2, create_flags, &new_file, &new_movie),
                      "CreateMovieFile");
    if (code == noErr) code = step(OpenMovieFile(temporary, &temporary_file, fsRdPerm), "OpenMovieFile");
    if (code == noErr)
        code = step(NewMovieFromFile(&temporary_movie, temporary_file, nullptr, nullptr, 0, nullptr), "NewMovieFromFile");
    if (code == noErr) {
        SetMoviePlayHints(temporary_movie, hintsHighQuality, hintsHighQuality);
        OSErr copied = copy_first_video_track(temporary_movie, new_movie);
        // The one failure of the step that no QuickTime operation reports.
        bool no_video = copied == writer_param_error && GetMoviesStickyError() == noErr;
        code = step(copied, "copy_first_video_track", no_video ? "the movie has no video track" : "");
    }
    if (code == noErr) {
        // The frame duration of the video frames: other media (sound) keep other times.
        TimeValue frame_duration = 0;
        const OSType video = VideoMediaType;
        GetMovieNextInterestingTime(temporary_movie, nextTimeMediaSample, 1, &video, 0, 0x00010000, nullptr,
                                    &frame_duration);
        TimeValue view_time = GetMovieTime(temporary_movie, nullptr);
        float initial_pan = 0, initial_tilt = 0;
        view_angles(view_time, frame_duration, grid_columns, grid_rows, loop_size, start_pan, end_pan, start_tilt,
                    end_tilt, &initial_pan, &initial_tilt);
        Ptr record = NewPtr(48);
        if (!record) {
            code = step(writer_no_record_block, "NewPtr");
        } else {
            std::array<std::uint8_t, 48> bytes = navg_record(grid_rows, grid_columns, frame_duration, initial_pan,
                                                             initial_tilt);
            std::memcpy(record, bytes.data(), bytes.size());
            UserData user_data = GetMovieUserData(new_movie);
            code = user_data ? step(SetUserDataItem(user_data, record, 48, navg_type, 0), "SetUserDataItem")
                             : step(writer_no_user_data, "GetMovieUserData");
            if (code == noErr) code = step(set_controller_type(new_movie, standard_object_controller), "set_controller_type");
            if (code == noErr) {
                // The record's loop size times its frame duration, as stored.
                std::int16_t stored_duration = std::int16_t((bytes[10] << 8) | bytes[11]);
                SetMoviePosterTime(new_movie, view_time);
                SetMovieTimeValue(new_movie, view_time);
                SetMoviePreviewTime(new_movie, view_time, loop_size * stored_duration);
                code = step(AddMovieResource(new_movie, new_file, &resource_id, nullptr), "AddMovieResource");
            }
            DisposePtr(record);
        }
    }

    if (temporary_file & 0xffff) CloseMovieFile(temporary_file);
    if (temporary_movie) DisposeMovie(temporary_movie);
    if (new_file & 0xffff) {
        OSErr closed = CloseMovieFile(new_file);
        if (code == noErr) code = step(closed, "CloseMovieFile");
    }
    if (new_movie) DisposeMovie(new_movie);
    return code;
}

OSErr convert_object_movie(const FSSpec* temporary, const FSSpec* output) {
    // The intermediate file must be the writer's own: another free name beside the output
    // when the rule's name is taken or is the output itself under another spelling.
    FSSpec intermediate = *output;
    intermediate_name(intermediate);
    auto reserved = quicktime::create_free_file(spec_path(intermediate), spec_path(*output));
    if (!reserved)
        return step(reserved.failure().what == quicktime::error::kind::not_found ? fnfErr : ioErr, "CreateMovieFile",
                    quicktime::describe(reserved.failure()));
    std::string reserved_path = reserved->path();
    reserved->close();
    if (reserved_path.size() >= path_buffer_size) {
        quicktime::remove_file(reserved_path);
        return step(paramErr, "NativePathNameToFSSpec", reserved_path + ": the path is too long");
    }
    char reserved_buffer[path_buffer_size];
    std::memcpy(reserved_buffer, reserved_path.c_str(), reserved_path.size() + 1);
    NativePathNameToFSSpec(reserved_buffer, &intermediate, 0);

    Movie movie = nullptr;
    short file = 0;
    OSErr code = build_intermediate_movie(&intermediate, temporary);
    if (code == noErr) code = step(OpenMovieFile(&intermediate, &file, fsRdPerm), "OpenMovieFile");
    if (code == noErr) code = step(NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr), "NewMovieFromFile");
    if (code == noErr) {
        Movie flattened = FlattenMovieData(movie, flatten_flags, output, creator_code, -1, create_flags);
        if (flattened) DisposeMovie(flattened);
        // The caller must learn whether the object movie was written.
        else code = step(GetMoviesError() != noErr ? GetMoviesError() : OSErr(ioErr), "FlattenMovieData");
    }
    if (movie) DisposeMovie(movie);
    if (file & 0xffff) CloseMovieFile(file);
    DeleteMovieFile(&intermediate);
    return code;
}

bool write_object_movie(const char* temporary_path, const char* output_path, std::int16_t rows,
                        std::int16_t columns) {
    outcome = conversion_outcome{};
    OSErr code = noErr;
    char temporary_buffer[path_buffer_size], output_buffer[path_buffer_size];
    if (std::strlen(temporary_path) >= path_buffer_size || std::strlen(output_path) >= path_buffer_size) {
        code = step(paramErr, "NativePathNameToFSSpec", "a path is longer than " +
                                                             std::to_string(path_buffer_size - 1) + " bytes");
    } else {
        std::strcpy(temporary_buffer, temporary_path);
        std::strcpy(output_buffer, output_path);
        set_conversion_grid(rows, columns);
        FSSpec temporary = {}, output = {};
        NativePathNameToFSSpec(temporary_buffer, &temporary, 0);
        NativePathNameToFSSpec(output_buffer, &output, 0);
        code = convert_object_movie(&temporary, &output);
    }
    MessageBeep(0);
    return code == noErr;
}
