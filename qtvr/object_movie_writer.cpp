// Turns the linear movie of one capture into a QuickTime VR 1.0 object movie: the first video
// track goes into a new movie in an intermediate file, with the object-movie record and the
// controller type as user data, and that movie is flattened into the output file.
#include "qtvr/object_movie_writer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "qtvr/object_movie_steps.h"
#include "quicktime/big_endian.h"
#include "quicktime/file.h"
#include "quicktime/four_char_code.h"
#include "quicktime/free_file.h"
#include "win32/path_buffer.h"
#include "win32/windows_api.h"

namespace qtvr {

// The module's path buffers become file specifications whole.
static_assert(path_buffer_size == native_path_size, "a path buffer and a file specification hold the same paths");

namespace {

namespace codes = quicktime::codes;

// The delete flag is needed for the intermediate file: its name is reserved by a file that already
// exists when CreateMovieFile runs.
constexpr long create_flags = createMovieFileDeleteCurFile | createMovieFileDontCreateResFile;  // 0x90000000
constexpr long flatten_flags =
    flattenAddMovieToDataFork | flattenDontInterleaveFlatten | flattenForceMovieResourceBeforeMovieData;  // 73

// The same value goes into the record and into the split of the start time into a view, so the
// stored grid and the initial angles agree.
constexpr std::int16_t loop_size = 1;

}  // namespace

// Only the first failure is kept; a later one changes neither code, failed_step nor cause. The
// step's own code is returned either way, so callers can branch on it. With an empty cause the
// text comes from last_failure_detail, so call this straight after the step it describes.
OSErr conversion_outcome::note(OSErr step_code, const char* step, std::string step_cause) {
    if (step_code != noErr && code == noErr) {
        code = step_code;
        failed_step = step;
        cause = step_cause.empty() ? quicktime::last_failure_detail() : std::move(step_cause);
    }
    return step_code;
}

navg_record object_movie_record(object_grid grid, TimeValue frame_duration, float initial_pan, float initial_tilt,
                                const object_view_ranges& ranges) {
    navg_record record;
    record.columns = grid.columns;
    record.rows = grid.rows;
    record.loop_size = loop_size;
    // A duration of 600 is stored unchanged, 70000 becomes 4464, and 40000 becomes -25536 because
    // the field is signed.
    record.frame_duration = std::int16_t(frame_duration & 0xffff);  // its low 16 bits
    // Fixed at 180 degrees whatever the ranges are, which is 180 * 65536 = 11796480 in 16.16.
    record.field_of_view = fixed_degrees(180.0f);
    record.start_pan = fixed_degrees(ranges.start_pan);
    record.end_pan = fixed_degrees(ranges.end_pan);
    record.end_tilt = fixed_degrees(ranges.end_tilt);
    record.start_tilt = fixed_degrees(ranges.start_tilt);
    record.initial_pan = fixed_degrees(initial_pan);
    record.initial_tilt = fixed_degrees(initial_tilt);
    return record;
}

grid_angles grid_over(const object_view_ranges& ranges, int rows, int columns) {
    grid_angles grid;
    grid.columns = columns;
    grid.rows = rows;
    grid.start_pan = ranges.start_pan;
    grid.end_pan = ranges.end_pan;
    grid.start_tilt = ranges.start_tilt;
    grid.end_tilt = ranges.end_tilt;
    return grid;
}

// The name is a Pascal string: name[0] is its length and therefore also the index of its last
// character. "turn.mov" becomes "turn.mot" and "shot" becomes "sho@", so the result differs from
// the input in either case. An empty name is left alone, since index 0 would be the length byte
// itself.
void intermediate_name(FSSpec& spec) {
    if (spec.name[0] == 0) return;
    unsigned char& last = spec.name[spec.name[0]];
    last = last == 't' ? '@' : 't';
}

// The time is split into a column and a row, and the column then gives the pan and the row the
// tilt. Both outputs are written on each call, so neither pointer may be null, and the answer is
// noErr in every case.
OSErr view_angles(TimeValue time, TimeValue frame_duration, std::int16_t columns, std::int16_t rows,
                  std::int16_t loop_size_, float start_pan_, float end_pan_, float start_tilt_, float end_tilt_,
                  float* pan, float* tilt) {
    // grid_over takes rows before columns, the reverse of this function's own order. Both are
    // integers, so swapped arguments would still compile.
    const grid_angles grid = grid_over({start_pan_, end_pan_, start_tilt_, end_tilt_}, rows, columns);
    // Without a frame duration or a column the view index cannot be split: view 0. The column and
    // the row are 16-bit values.
    const grid_view view = view_at_time(time, frame_duration, loop_size_, columns);
    *pan = float(pan_of(grid, std::int16_t(view.column)));
    *tilt = float(tilt_of(grid, std::int16_t(view.row)));
    return noErr;
}

OSErr set_controller_type(Movie movie, OSType code) {
    if (!movie) return writer_param_error;
    UserData user_data = GetMovieUserData(movie);
    if (!user_data) return writer_param_error;
    std::uint8_t bytes[4];
    // The bytes are written most significant first, so the code's letters stand in reading order
    // on any machine: 'stna' is stored as s, t, n, a.
    quicktime::write_big_endian(bytes, code, 4);
    return SetUserDataItem(user_data, bytes, 4, codes::ctyp, 0);
}

OSErr copy_first_video_track(Movie source, Movie new_movie) {
    // The calls below are not checked one by one. The sticky error remembers a failure among them
    // until the return statement reads it, and clearing it first keeps an earlier failure from
    // being taken for one of this function's.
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
    // No media edit session is opened, so the new track refers to the samples in the source's file
    // instead of copying them. The temporary file therefore has to stay in place until
    // convert_object_movie has flattened the result.
    InsertTrackSegment(source_track, new_track, 0, GetTrackDuration(source_track), 0);
    CopyTrackSettings(source_track, new_track);
    SetTrackLayer(new_track, GetTrackLayer(source_track));
    // The new track is enabled even when the source track was not.
    SetTrackEnabled(new_track, true);
    return GetMoviesStickyError();
}

// Each step runs only while code is noErr, and a failure falls through to the clean-up at the end
// instead of returning early. The handles and file numbers start as null and zero, so the clean-up
// can tell which of them were obtained.
conversion_outcome build_intermediate_movie(const FSSpec* intermediate, const FSSpec* temporary, object_grid grid,
                                            const object_view_ranges& ranges) {
    conversion_outcome outcome;
    Movie new_movie = nullptr, temporary_movie = nullptr;
    short new_file = 0, temporary_file = 0;
    // Asks AddMovieResource to store the movie in the data fork, in keeping with create_flags,
    // which make no resource file.
    short resource_id = movieInDataForkResID;

    OSErr code = outcome.note(CreateMovieFile(intermediate, codes::TVOD, -2, create_flags, &new_file, &new_movie),
                              "CreateMovieFile");
    if (code == noErr) code = outcome.note(OpenMovieFile(temporary, &temporary_file, fsRdPerm), "OpenMovieFile");
    if (code == noErr)
        code = outcome.note(NewMovieFromFile(&temporary_movie, temporary_file, nullptr, nullptr, 0, nullptr),
                            "NewMovieFromFile");
    if (code == noErr) {
        SetMoviePlayHints(temporary_movie, hintsHighQuality, hintsHighQuality);
        // paramErr can mean a missing video track or an error from a QuickTime call. Only with a
        // clear sticky error is it the missing track, and then the cause is spelled out; otherwise
        // the empty cause makes note fetch QuickTime's own detail.
        OSErr copied = copy_first_video_track(temporary_movie, new_movie);
        // The one failure of the step that no QuickTime operation reports.
        bool no_video = copied == writer_param_error && GetMoviesStickyError() == noErr;
        code = outcome.note(copied, "copy_first_video_track", no_video ? "the movie has no video track" : "");
    }
    if (code == noErr) {
        // The frame duration of the video frames: other media (sound) keep other times.
        TimeValue frame_duration = 0;
        const OSType video = VideoMediaType;
        // Searches forward from time 0 at rate 1.0 (0x00010000 in 16.16) for the first video
        // sample, whose duration then stands for all frames. If none is found the duration stays
        // 0, and view_angles falls back to view 0.
        GetMovieNextInterestingTime(temporary_movie, nextTimeMediaSample, 1, &video, 0, 0x00010000, nullptr,
                                    &frame_duration);
        // The temporary movie's current time chooses the view the object movie opens on. It also
        // becomes the new movie's poster time, current time and preview start below.
        TimeValue view_time = GetMovieTime(temporary_movie, nullptr);
        float initial_pan = 0, initial_tilt = 0;
        view_angles(view_time, frame_duration, grid.columns, grid.rows, loop_size, ranges.start_pan, ranges.end_pan,
                    ranges.start_tilt, ranges.end_tilt, &initial_pan, &initial_tilt);
        Ptr record = NewPtr(navg_record_size);
        if (!record) {
            code = outcome.note(writer_no_record_block, "NewPtr");
        } else {
            const navg_record fields = object_movie_record(grid, frame_duration, initial_pan, initial_tilt, ranges);
            const auto bytes = write_navg_record(fields);
            std::memcpy(record, bytes.data(), bytes.size());
            UserData user_data = GetMovieUserData(new_movie);
            code = user_data ? outcome.note(SetUserDataItem(user_data, record, navg_record_size, codes::NAVG, 0),
                                            "SetUserDataItem")
                             : outcome.note(writer_no_user_data, "GetMovieUserData");
            if (code == noErr) code = outcome.note(set_controller_type(new_movie, codes::stna), "set_controller_type");
            if (code == noErr) {
                // These times must be set before AddMovieResource, which writes the movie to the
                // file as it stands; later changes would stay in memory only.
                SetMoviePosterTime(new_movie, view_time);
                SetMovieTimeValue(new_movie, view_time);
                // The record's loop size times its frame duration, as stored.
                SetMoviePreviewTime(new_movie, view_time, fields.loop_size * fields.frame_duration);
                code = outcome.note(AddMovieResource(new_movie, new_file, &resource_id, nullptr), "AddMovieResource");
            }
            DisposePtr(record);
        }
    }

    if (temporary_file & 0xffff) CloseMovieFile(temporary_file);
    if (temporary_movie) DisposeMovie(temporary_movie);
    if (new_file & 0xffff) {
        // Closing can still fail after the writes, so this result counts, though an earlier
        // failure takes precedence. The temporary file was only read, and its close is not
        // checked.
        OSErr closed = CloseMovieFile(new_file);
        if (code == noErr) code = outcome.note(closed, "CloseMovieFile");
    }
    if (new_movie) DisposeMovie(new_movie);
    return outcome;
}

// Works in two passes: build_intermediate_movie writes a movie with the record and controller
// type, which is then reopened and flattened into the output. The intermediate file is removed
// whether or not the passes succeed.
conversion_outcome convert_object_movie(const FSSpec* temporary, const FSSpec* output, object_grid grid,
                                        const object_view_ranges& ranges) {
    // The intermediate file must be the writer's own: another free name beside the output
    // when the rule's name is taken or is the output itself under another spelling.
    FSSpec intermediate = *output;
    intermediate_name(intermediate);
    conversion_outcome outcome;
    auto reserved = quicktime::create_free_file(quicktime::spec_path(intermediate), quicktime::spec_path(*output));
    if (!reserved) {
        outcome.note(reserved.failure().what == base::error::kind::not_found ? fnfErr : ioErr, "CreateMovieFile",
                     base::describe(reserved.failure()));
        return outcome;
    }
    std::string reserved_path = reserved->path();
    // Closing leaves the file on disk, where it holds the name until CreateMovieFile replaces it.
    reserved->close();
    // A path as long as the buffer is refused too, since the terminating zero needs a byte. The
    // copy below relies on this when it takes size() + 1 bytes.
    if (reserved_path.size() >= path_buffer_size) {
        // This exit has to remove the reserved file by its path, because no file specification has
        // been made for it yet.
        quicktime::remove_file(reserved_path);
        outcome.note(paramErr, "NativePathNameToFSSpec", reserved_path + ": the path is too long");
        return outcome;
    }
    char reserved_buffer[path_buffer_size];
    std::memcpy(reserved_buffer, reserved_path.c_str(), reserved_path.size() + 1);
    NativePathNameToFSSpec(reserved_buffer, &intermediate, 0);

    Movie movie = nullptr;
    short file = 0;
    // Replacing the whole outcome loses nothing: the failures noted above have already returned.
    outcome = build_intermediate_movie(&intermediate, temporary, grid, ranges);
    OSErr code = outcome.code;
    if (code == noErr) code = outcome.note(OpenMovieFile(&intermediate, &file, fsRdPerm), "OpenMovieFile");
    if (code == noErr)
        code = outcome.note(NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr), "NewMovieFromFile");
    if (code == noErr) {
        // A null movie is the sign of failure. If QuickTime reports no error with it, ioErr is
        // noted instead, so the outcome cannot pass for success.
        Movie flattened = FlattenMovieData(movie, flatten_flags, output, codes::TVOD, -1, create_flags);
        if (flattened) DisposeMovie(flattened);
        // The caller must learn whether the object movie was written.
        else code = outcome.note(GetMoviesError() != noErr ? GetMoviesError() : OSErr(ioErr), "FlattenMovieData");
    }
    if (movie) DisposeMovie(movie);
    if (file & 0xffff) CloseMovieFile(file);
    // Comes after the movie is disposed of and the file closed, since Windows can refuse to delete
    // a file that is still open.
    DeleteMovieFile(&intermediate);
    return outcome;
}

conversion_outcome write_object_movie(const char* temporary_path, const char* output_path, std::int16_t rows,
                                      std::int16_t columns, const object_view_ranges& ranges) {
    conversion_outcome outcome;
    char temporary_buffer[path_buffer_size], output_buffer[path_buffer_size];
    // The lengths are checked before the strcpy calls: path_buffer_size - 1 bytes is the longest
    // path that fits with its terminating zero. The local copies are needed because
    // NativePathNameToFSSpec takes a non-const pointer.
    if (std::strlen(temporary_path) >= path_buffer_size || std::strlen(output_path) >= path_buffer_size) {
        outcome.note(paramErr, "NativePathNameToFSSpec",
                     "a path is longer than " + std::to_string(path_buffer_size - 1) + " bytes");
    } else {
        std::strcpy(temporary_buffer, temporary_path);
        std::strcpy(output_buffer, output_path);
        FSSpec temporary = {}, output = {};
        NativePathNameToFSSpec(temporary_buffer, &temporary, 0);
        NativePathNameToFSSpec(output_buffer, &output, 0);
        // The braces fill object_grid by position, rows first.
        outcome = convert_object_movie(&temporary, &output, object_grid{rows, columns}, ranges);
    }
    // Sounds after success and failure alike, so only the returned outcome tells them apart.
    MessageBeep(0);
    return outcome;
}

}  // namespace qtvr
