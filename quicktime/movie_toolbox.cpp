// The Movie Toolbox's operations over the library's movie records and files.
#include "quicktime/movie_toolbox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "base/paths.h"
#include "quicktime/big_endian.h"
#include "quicktime/data_reference.h"
#include "quicktime/file.h"
#include "quicktime/flatten.h"
#include "quicktime/movie_file_reader.h"
#include "quicktime/sample_table.h"
#include "win32/file_identity.h"

// What a Media handle points to. It holds no data: it is a member of its track_record, and calls
// reach the media's content through owner. The handle is valid as long as the track is.
struct media_record {
    track_record* owner;
};

// What a UserData handle points to: a member of the movie_record, leading back to the movie whose
// items it stands for.
struct user_data_record {
    movie_record* owner;
};

// What a Track handle points to. The media member stores this record's own address, so a record
// must not be copied or moved once made; movies hold their tracks by unique_ptr for that reason.
// data.content exists even in a track without media, so has_media has to be checked before it is
// used.
struct track_record {
    movie_record* owner = nullptr;
    quicktime::track data;
    bool has_media = false;
    media_record media{this};
};

// What a Movie handle points to. Its user member stores the record's own address, so the record
// stays where it was allocated. movie_from takes the tracks out of the model and model_of puts
// them back, which leaves data.tracks empty in between.
struct movie_record {
    quicktime::movie data;  // the tracks live in tracks below, so that their handles stay valid
    std::vector<std::unique_ptr<track_record>> tracks;
    user_data_record user{this};
    // The path the movie was read from or made at; NewTrackMedia hands it to new media for their
    // self references.
    std::string home_path;
    // The movie was made here, or read from a file made here: its data references are the
    // library's own.
    bool own_references = false;
};

namespace {

using base::error;
using base::status;

// One entry in the table of open movie files. writable splits the uses: AddMovieResource needs it
// set, NewMovieFromFile needs it clear.
struct open_movie_file {
    std::string path;
    quicktime::file opened;
    bool writable = false;
    bool own = false;  // created by CreateMovieFile in this process
};

// State shared by all calls. last is the code of the latest report, sticky the first error since
// it was last cleared, and detail the text of the latest error. There is no lock, so callers must
// not use the toolbox from several threads at once.
struct toolbox_state {
    OSErr last = noErr;
    OSErr sticky = noErr;
    std::string detail;
    std::map<short, open_movie_file> files;
    // Starts at 1 because 0 is what callers get when no file was opened.
    short next_file = 1;
    std::vector<std::string> own_files;  // made by CreateMovieFile and not deleted since
    bool outside_references_allowed = false;
};

toolbox_state& state() {
    static toolbox_state the_state;
    return the_state;
}

// Records the outcome of a call and hands the code back, so callers can return it directly.
// Success resets last but leaves sticky and detail alone. After fnfErr, noErr and paramErr in
// turn, last is paramErr, sticky is still fnfErr, and detail describes the paramErr.
OSErr report(OSErr code, std::string detail = {}) {
    toolbox_state& s = state();
    s.last = code;
    if (code != noErr) {
        if (s.sticky == noErr) s.sticky = code;
        s.detail = std::move(detail);
    }
    return code;
}

// Turns a library failure into a toolbox code. Invalid and unsupported data get the code the
// caller passes, since what was being read or written decides how bad data are named.
OSErr code_for(const error& failure, OSErr for_bad_data) {
    switch (failure.what) {
        case error::kind::refused: return couldNotResolveDataRef;
        case error::kind::interrupted: return userCanceledErr;
        case error::kind::invalid_data: return for_bad_data;
        case error::kind::no_movie: return noMovieFound;
        case error::kind::unsupported: return for_bad_data;
        case error::kind::end_of_file: return eofErr;
        case error::kind::not_found: return fnfErr;
        case error::kind::io: return ioErr;
        case error::kind::no_space: return dskFulErr;
        case error::kind::no_memory: return memFullErr;
    }
    // A kind without a case above counts as an I/O error.
    return ioErr;
}

OSErr report(const error& failure, OSErr for_bad_data) {
    return report(code_for(failure, for_bad_data), base::describe(failure));
}

open_movie_file* find_file(short reference) {
    auto found = state().files.find(reference);
    return found == state().files.end() ? nullptr : &found->second;
}

// Files an open file under a new reference number. Should the counter come round, 0 and the
// numbers still in use are passed over, so that a reference keeps meaning the file it was given
// for.
short add_file(open_movie_file entry) {
    toolbox_state& s = state();
    while (s.next_file == 0 || s.files.count(s.next_file)) ++s.next_file;
    short reference = s.next_file++;
    s.files.emplace(reference, std::move(entry));
    return reference;
}

// Compares the files themselves, not the spelling of their paths, so a file made here is
// recognised under another name for it too.
bool is_own_file(const std::string& path) {
    const auto& own = state().own_files;
    return std::any_of(own.begin(), own.end(),
                       [&](const std::string& made) { return same_file(made.c_str(), path.c_str()); });
}

// The condition is the whole "or" expression: either the movie's own flag or the process-wide
// switch lifts the limit to the movie's folder.
quicktime::reference_scope scope_of(const movie_record& m) {
    return m.own_references || state().outside_references_allowed ? quicktime::reference_scope::anywhere
                                                                   : quicktime::reference_scope::movie_folder;
}

// Builds the handle's record from a model, moving each track into a record of its own. The caller
// owns the result and frees it with DisposeMovie.
Movie movie_from(quicktime::movie model, const std::string& home_path, bool own_references) {
    auto made = std::make_unique<movie_record>();
    for (quicktime::track& t : model.tracks) {
        auto record = std::make_unique<track_record>();
        record->owner = made.get();
        record->data = std::move(t);
        record->has_media = true;
        made->tracks.push_back(std::move(record));
    }
    // The moved-from tracks must go, or model_of would add the real ones after these empty ones.
    model.tracks.clear();
    made->data = std::move(model);
    made->home_path = home_path;
    made->own_references = own_references;
    return made.release();
}

// Makes a full copy with the tracks back in place, in their order, for the functions that take a
// plain movie. Changes to the copy do not reach the record.
quicktime::movie model_of(const movie_record& record) {
    quicktime::movie model = record.data;
    for (const auto& t : record.tracks) model.tracks.push_back(t->data);
    return model;
}

// The movie's duration follows its longest track.
void update_movie_duration(movie_record& m) {
    std::uint64_t longest = 0;
    for (const auto& t : m.tracks) longest = std::max(longest, t->data.duration);
    m.data.duration = longest;
}

// Converts a time between scales, multiplying first so that less is lost, and rounding down: 110
// units at 600 a second become 110 * 30 / 600 = 5 at 30 a second. The product must fit in 64 bits.
// A source scale of 0 gives 0 instead of a division by zero.
std::uint64_t scaled(std::uint64_t value, std::uint32_t to_scale, std::uint32_t from_scale) {
    return from_scale == 0 ? 0 : value * to_scale / from_scale;
}

// The track's edits, or the one edit that a track without an edit list implies.
std::vector<quicktime::edit> effective_edits(const track_record& t) {
    // An edit list that is present but empty is returned as it is: such a track plays nothing.
    if (t.data.has_edits) return t.data.edits;
    // Edits are measured in movie time, the content in media time: 90 units at 30 a second imply
    // an edit of 1800 in a movie at 600.
    std::uint64_t length = scaled(t.data.content.duration, t.owner->data.time_scale, t.data.content.time_scale);
    if (length == 0) return {};
    return {quicktime::edit{length, 0, 0x10000}};
}

// The duration, in movie time, of the track's sample that plays at movie time `time`.
std::optional<std::uint64_t> sample_duration_at(const track_record& t, std::uint64_t time) {
    // The movie time at which the edit being looked at begins, summed from the edits before it.
    std::uint64_t start = 0;
    std::uint32_t movie_scale = t.owner->data.time_scale, media_scale = t.data.content.time_scale;
    for (const quicktime::edit& e : effective_edits(t)) {
        // An edit covers its start but not its end, so a time on the border belongs to the next
        // edit. An edit of no length matches a time exactly on its start; the cap below then makes
        // its duration 0.
        bool inside = time < start + e.track_duration || (e.track_duration == 0 && time == start);
        if (inside) {
            if (e.media_time < 0) return std::nullopt;  // an empty edit: nothing plays
            // With an edit that starts at movie time 600 and media time 30, a movie at 600 and a
            // media at 30 a second, time 900 gives 30 + 300 * 30 / 600 = 45.
            std::uint64_t media_time = std::uint64_t(e.media_time) + scaled(time - start, media_scale, movie_scale);
            auto duration = quicktime::sample_duration_at(t.data.content.samples, media_time);
            if (!duration) return std::nullopt;
            std::uint64_t in_movie = scaled(*duration, movie_scale, media_scale);
            // The edit may end before the sample does: a sample of 60 units with 20 left in the
            // edit counts as 20.
            return std::min(in_movie, start + e.track_duration - time);
        }
        start += e.track_duration;
    }
    return std::nullopt;
}

// Empty edits count too, as they take up movie time although nothing plays.
std::uint64_t track_duration(const track_record& t) {
    std::uint64_t total = 0;
    for (const quicktime::edit& e : effective_edits(t)) total += e.track_duration;
    return total;
}

// The limit is the largest value of a signed 32-bit integer.
bool writable_result_time(std::uint64_t value) { return value <= 0x7fffffff; }

}  // namespace

namespace quicktime {

// The text outlives later successful calls, because report replaces it on errors only.
std::string last_failure_detail() { return state().detail; }

std::string spec_path(const FSSpec& spec) {
    // strnlen stops at the end of the array, so a folder that fills it needs no terminating zero.
    // The name is a Pascal string: its length is in byte 0 and its characters start at byte 1.
    std::string path(spec.folder, strnlen(spec.folder, sizeof spec.folder));
    path.append(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
    return path;
}

// scope_of reads this when references are resolved, so the switch also affects movies that are
// already open.
void allow_outside_references(bool allowed) { state().outside_references_allowed = allowed; }

}  // namespace quicktime

extern "C" {

// Reads the state without reporting, so asking does not change the answer.
OSErr GetMoviesError(void) { return state().last; }
OSErr GetMoviesStickyError(void) { return state().sticky; }
// Clears neither the last error nor the detail text.
void ClearMoviesStickyError(void) { state().sticky = noErr; }

// Splits a path after its last separator: "clips/ball.mov" gives the folder "clips/" and a name of
// 8 bytes. The specification is filled in before the file is looked for, so with fnfErr it is
// still usable, as CreateMovieFile needs for a new file.
OSErr NativePathNameToFSSpec(char* path, FSSpec* spec, long /*flags*/) {
    if (!path || !spec) return report(paramErr, "no path or no specification");
    std::size_t length = std::strlen(path);
    // The whole path must be shorter than the folder field, which leaves the folder part room for
    // its terminating zero.
    if (length == 0 || length >= sizeof spec->folder) return report(paramErr, "path of " + std::to_string(length) + " bytes");
    std::size_t name_start = length;
    while (name_start > 0 && !base::is_path_separator(path[name_start - 1])) --name_start;
    std::size_t name_length = length - name_start;
    // The length has to fit in the one byte in front of the name. A path that ends in a separator
    // has no name.
    if (name_length == 0 || name_length > 255) return report(paramErr, std::string(path) + ": no file name");
    std::memset(spec, 0, sizeof *spec);
    std::memcpy(spec->folder, path, name_start);
    spec->name[0] = std::uint8_t(name_length);
    std::memcpy(spec->name + 1, path + name_start, name_length);
    if (!quicktime::file_exists(path)) return report(fnfErr, std::string(path) + ": no such file");
    return report(noErr);
}

// Creates an empty file and, as the flags and pointers ask, an open reference for writing and an
// empty movie with this path as its home. Both results are cleared first, so they are defined on
// every failure.
OSErr CreateMovieFile(const FSSpec* fileSpec, OSType /*creator*/, ScriptCode /*scriptTag*/, long createMovieFileFlags,
                      short* resRefNum, Movie* newMovie) {
    if (newMovie) *newMovie = nullptr;
    if (resRefNum) *resRefNum = 0;
    if (!fileSpec) return report(paramErr, "no file specification");
    std::string path = quicktime::spec_path(*fileSpec);
    if (quicktime::file_exists(path)) {
        if (!(createMovieFileFlags & createMovieFileDeleteCurFile)) return report(dupFNErr, path + ": the file exists");
        // The old file has to go first, because the creation below is exclusive and fails on a
        // name in use.
        if (status failed = quicktime::remove_file(path)) return report(*failed, ioErr);
    }
    auto created = quicktime::file::create(path, true);
    if (!created) return report(created.failure(), ioErr);
    // Remembered beyond this call, so that OpenMovieFile can mark the file as own and movies read
    // from it may refer to files anywhere.
    state().own_files.push_back(path);
    if (resRefNum && !(createMovieFileFlags & createMovieFileDontOpenFile)) {
        *resRefNum = add_file(open_movie_file{path, std::move(*created), true, true});
    }
    if (newMovie && !(createMovieFileFlags & createMovieFileDontCreateMovie))
        *newMovie = movie_from(quicktime::movie{}, path, true);
    return report(noErr);
}

// Opens for reading only; a reference for writing comes from CreateMovieFile.
OSErr OpenMovieFile(const FSSpec* fileSpec, short* resRefNum, SInt8 permission) {
    if (resRefNum) *resRefNum = 0;
    if (!fileSpec || !resRefNum) return report(paramErr, "no file specification");
    if (permission != fsRdPerm) return report(permErr, "movie files open for reading only");
    std::string path = quicktime::spec_path(*fileSpec);
    auto opened = quicktime::file::open_for_reading(path);
    if (!opened) return report(opened.failure(), ioErr);
    *resRefNum = add_file(open_movie_file{path, std::move(*opened), false, is_own_file(path)});
    return report(noErr);
}

OSErr CloseMovieFile(short resRefNum) {
    auto found = state().files.find(resRefNum);
    if (found == state().files.end()) return report(paramErr, "no movie file " + std::to_string(resRefNum));
    // The entry is removed even when closing fails, so the reference is gone either way. The
    // outcome is kept first because erasing destroys the file object.
    status closed = found->second.opened.close();
    state().files.erase(found);
    if (closed) return report(*closed, ioErr);
    return report(noErr);
}

OSErr DeleteMovieFile(const FSSpec* fileSpec) {
    if (!fileSpec) return report(paramErr, "no file specification");
    std::string path = quicktime::spec_path(*fileSpec);
    auto& own = state().own_files;
    // Forgotten before the removal, so that a different file put under this name later does not
    // count as made here. This holds even if the removal fails.
    own.erase(std::remove(own.begin(), own.end(), path), own.end());
    if (status failed = quicktime::remove_file(path)) return report(*failed, ioErr);
    return report(noErr);
}

// Reads the movie behind a reference into a new record. The record keeps the path and not the
// table entry, so the reference may be closed while the movie lives on.
OSErr NewMovieFromFile(Movie* theMovie, short resRefNum, short* /*resId*/, StringPtr /*resName*/,
                       short /*newMovieFlags*/, Boolean* dataRefWasChanged) {
    if (dataRefWasChanged) *dataRefWasChanged = false;
    if (!theMovie) return report(paramErr, "no place for the movie");
    *theMovie = nullptr;
    open_movie_file* opened = find_file(resRefNum);
    // A file just made by CreateMovieFile is open for writing and is refused; it must be closed
    // and opened again with OpenMovieFile.
    if (!opened || opened->writable) return report(paramErr, "no movie file open for reading " + std::to_string(resRefNum));
    auto model = quicktime::read_movie_file(opened->opened);
    if (!model) return report(model.failure(), badPublicMovieAtom);
    *theMovie = movie_from(std::move(*model), opened->path, opened->own);
    return report(noErr);
}

// Writes the movie atom into the file's data through a reference opened for writing. The movie
// remains the caller's, and resId is set only once the write has succeeded.
OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param /*resName*/) {
    if (!theMovie) return report(invalidMovie, "no movie");
    open_movie_file* opened = find_file(resRefNum);
    if (!opened || !opened->writable) return report(wrPermErr, "movie file " + std::to_string(resRefNum) + " is not open for writing");
    std::vector<std::uint8_t> atom = quicktime::build_movie_atom(model_of(*theMovie));
    if (status failed = opened->opened.write(atom.data(), atom.size())) return report(*failed, ioErr);
    if (resId) *resId = movieInDataForkResID;
    return report(noErr);
}

// The track, media and user data handles obtained from the movie die with it. A null movie is
// accepted.
void DisposeMovie(Movie theMovie) { delete theMovie; }

// Writes a copy of the movie together with its sample data to a file and returns a new movie for
// that file. The source stays as it is, and the caller has to dispose of both.
Movie FlattenMovieData(Movie theMovie, long movieFlattenFlags, const FSSpec* theFile, OSType /*creator*/,
                       ScriptCode /*scriptTag*/, long createMovieFileFlags) {
    if (!theMovie || !theFile) {
        report(paramErr, "no movie or no file specification");
        return nullptr;
    }
    std::string path = quicktime::spec_path(*theFile);
    // Without the flag an existing file is refused before any work is done.
    if (!(createMovieFileFlags & createMovieFileDeleteCurFile) && quicktime::file_exists(path)) {
        report(dupFNErr, path + ": the file exists");
        return nullptr;
    }
    quicktime::flatten_options options;
    options.movie_first = movieFlattenFlags & flattenForceMovieResourceBeforeMovieData;
    options.enabled_tracks_only = movieFlattenFlags & flattenActiveTracksOnly;
    // The scope is the source movie's: it decides from where samples may be gathered.
    options.scope = scope_of(*theMovie);
    auto flat = quicktime::flatten_movie(model_of(*theMovie), path, options);
    if (!flat) {
        report(flat.failure(), couldNotResolveDataRef);
        return nullptr;
    }
    report(noErr);
    // The new file was made here, so its references count as the library's own.
    return movie_from(std::move(*flat), path, true);
}

void SetMoviePlayHints(Movie theMovie, long /*flags*/, long /*flagsMask*/) {
    // Hints steer playback only; a movie file keeps none of them.
    report(theMovie ? noErr : invalidMovie, "no movie");
}

// The comma operator reports the error and then yields 0. A successful call reports nothing and so
// leaves the last error unchanged.
TimeScale GetMovieTimeScale(Movie theMovie) {
    if (!theMovie) return report(invalidMovie, "no movie"), 0;
    return TimeScale(theMovie->data.time_scale);
}

TimeValue GetMovieDuration(Movie theMovie) {
    if (!theMovie) return report(invalidMovie, "no movie"), 0;
    return TimeValue(theMovie->data.duration);
}

TimeValue GetMovieTime(Movie theMovie, TimeRecord* /*currentTime*/) {
    if (!theMovie) return report(invalidMovie, "no movie"), 0;
    report(noErr);
    return TimeValue(theMovie->data.current_time);
}

// The value is stored as given, without a check against the movie's duration.
void SetMovieTimeValue(Movie theMovie, TimeValue newtime) {
    if (!theMovie) return void(report(invalidMovie, "no movie"));
    theMovie->data.current_time = std::uint32_t(newtime);
    report(noErr);
}

void SetMoviePosterTime(Movie theMovie, TimeValue posterTime) {
    if (!theMovie) return void(report(invalidMovie, "no movie"));
    theMovie->data.poster_time = std::uint32_t(posterTime);
    report(noErr);
}

void SetMoviePreviewTime(Movie theMovie, TimeValue previewTime, TimeValue previewDuration) {
    if (!theMovie) return void(report(invalidMovie, "no movie"));
    theMovie->data.preview_time = std::uint32_t(previewTime);
    theMovie->data.preview_duration = std::uint32_t(previewDuration);
    report(noErr);
}

// Tells how long the picture or sound at the given time lasts. The time returned is the one asked
// about, not the start of the sample. When nothing plays there, the results stay -1 and 0 and the
// call still counts as a success.
void GetMovieNextInterestingTime(Movie theMovie, short interestingTimeFlags, short numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed /*rate*/,
                                 TimeValue* interestingTime, TimeValue* interestingDuration) {
    if (interestingTime) *interestingTime = -1;
    if (interestingDuration) *interestingDuration = 0;
    if (!theMovie) return void(report(invalidMovie, "no movie"));
    if (!(interestingTimeFlags & nextTimeMediaSample) || time < 0) return void(report(paramErr, "unsupported interesting time"));
    // The sample playing at `time` in each enabled track of the asked media types; the one
    // that ends first decides, as it holds the next change.
    std::optional<std::uint64_t> shortest;
    for (const auto& t : theMovie->tracks) {
        if (!(t->data.flags & quicktime::track_enabled) || !t->has_media) continue;
        // The filter applies only when a list is given; otherwise each enabled track with media
        // takes part.
        if (numMediaTypes > 0 && whichMediaTypes &&
            std::find(whichMediaTypes, whichMediaTypes + numMediaTypes, t->data.content.handler_type) ==
                whichMediaTypes + numMediaTypes)
            continue;
        auto duration = sample_duration_at(*t, std::uint64_t(time));
        // Durations of 60 and 20 in two tracks give 20.
        if (duration && (!shortest || *duration < *shortest)) shortest = duration;
    }
    // A duration too long for the result is treated as if nothing had been found.
    if (shortest && writable_result_time(*shortest)) {
        if (interestingTime) *interestingTime = time;
        if (interestingDuration) *interestingDuration = TimeValue(*shortest);
    }
    report(noErr);
}

// Indexes start at 1. One out of range gives null without reporting an error, which lets callers
// count up until null.
Track GetMovieIndTrack(Movie theMovie, long index) {
    if (!theMovie) return report(invalidMovie, "no movie"), nullptr;
    if (index < 1 || std::size_t(index) > theMovie->tracks.size()) return nullptr;
    return theMovie->tracks[std::size_t(index) - 1].get();
}

// The index counts matching tracks only: among sound, video and video, index 2 for video gives the
// third track. No match gives null with noErr.
Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags) {
    if (!theMovie) return report(invalidMovie, "no movie"), nullptr;
    if (!(flags & movieTrackMediaType)) return report(paramErr, "tracks are found by media type only"), nullptr;
    long found = 0;
    for (const auto& t : theMovie->tracks) {
        if ((flags & movieTrackEnabledOnly) && !(t->data.flags & quicktime::track_enabled)) continue;
        if (!t->has_media || t->data.content.handler_type != trackType) continue;
        if (++found == index) return report(noErr), t.get();
    }
    return report(noErr), nullptr;
}

Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short trackVolume) {
    if (!theMovie) return report(invalidMovie, "no movie"), nullptr;
    auto t = std::make_unique<track_record>();
    t->owner = theMovie;
    std::uint32_t id = theMovie->data.next_track_id;
    // The id goes above those in use even when the movie's counter lags behind: a counter of 1
    // with tracks 1 and 5 gives 6.
    for (const auto& other : theMovie->tracks) id = std::max(id, other->data.id + 1);
    t->data.id = id;
    t->data.flags = 0xf;  // enabled, in the movie, its preview and its poster
    t->data.width = width;
    t->data.height = height;
    t->data.volume = trackVolume;
    theMovie->data.next_track_id = id + 1;
    theMovie->tracks.push_back(std::move(t));
    report(noErr);
    // The vector may move its pointers when it grows, but the record stays in place, so the handle
    // remains valid.
    return theMovie->tracks.back().get();
}

// A track without media gives null with noErr, unlike a null track.
Media GetTrackMedia(Track theTrack) {
    if (!theTrack) return report(invalidTrack, "no track"), nullptr;
    report(noErr);
    return theTrack->has_media ? &theTrack->media : nullptr;
}

void GetTrackDimensions(Track theTrack, Fixed* width, Fixed* height) {
    if (!theTrack) return void(report(invalidTrack, "no track"));
    if (width) *width = theTrack->data.width;
    if (height) *height = theTrack->data.height;
    report(noErr);
}

short GetTrackVolume(Track theTrack) {
    if (!theTrack) return report(invalidTrack, "no track"), 0;
    return theTrack->data.volume;
}

short GetTrackLayer(Track theTrack) {
    if (!theTrack) return report(invalidTrack, "no track"), 0;
    return theTrack->data.layer;
}

void SetTrackLayer(Track theTrack, short layer) {
    if (!theTrack) return void(report(invalidTrack, "no track"));
    theTrack->data.layer = layer;
    report(noErr);
}

void SetTrackEnabled(Track theTrack, Boolean isEnabled) {
    if (!theTrack) return void(report(invalidTrack, "no track"));
    // Changes one bit and leaves the other track flags alone.
    if (isEnabled) theTrack->data.flags |= quicktime::track_enabled;
    else theTrack->data.flags &= ~quicktime::track_enabled;
    report(noErr);
}

// Summed from the edits rather than taken from the stored duration, and capped at the largest
// signed 32-bit value.
TimeValue GetTrackDuration(Track theTrack) {
    if (!theTrack) return report(invalidTrack, "no track"), 0;
    std::uint64_t duration = track_duration(*theTrack);
    return writable_result_time(duration) ? TimeValue(duration) : 0x7fffffff;
}

// Puts a stretch of one track into another whose media is still empty. The source's whole sample
// table is taken over, and the new edits pick out the stretch from srcIn on. srcIn and srcDuration
// are in the source movie's time, dstIn in the destination's.
OSErr InsertTrackSegment(Track srcTrack, Track dstTrack, TimeValue srcIn, TimeValue srcDuration, TimeValue dstIn) {
    if (!srcTrack || !dstTrack) return report(invalidTrack, "no track");
    if (!srcTrack->has_media || !dstTrack->has_media) return report(invalidMedia, "a track without media");
    if (srcIn < 0 || srcDuration < 0 || dstIn < 0) return report(paramErr, "negative segment time");
    const quicktime::media& from = srcTrack->data.content;
    quicktime::media& to = dstTrack->data.content;
    if (to.samples.sample_count != 0 || !to.samples.descriptions.empty())
        return report(paramErr, "segments are inserted only into an empty media");
    // With equal time scales, sample durations and media times carry over without conversion.
    if (from.handler_type != to.handler_type || from.time_scale != to.time_scale)
        return report(paramErr, "the media differ in type or time scale");

    movie_record& destination = *dstTrack->owner;
    // A movie that holds nothing yet takes the source's time scale, so that the times
    // measured in the source mean the same in it.
    bool destination_empty = true;
    for (const auto& t : destination.tracks) destination_empty = destination_empty && t->data.duration == 0;
    // No track has a duration yet, so none has to be converted when the scale changes.
    if (destination_empty) destination.data.time_scale = srcTrack->owner->data.time_scale;
    std::uint32_t from_scale = srcTrack->owner->data.time_scale, to_scale = destination.data.time_scale;

    // The new media refers to the files the source's samples are in; nothing is copied.
    std::vector<quicktime::data_reference> references;
    std::vector<std::string> paths;
    quicktime::sample_table samples = from.samples;
    // Descriptions that lead to the same file share one reference: paths a, b, a get the indexes
    // 1, 2, 1. The destination's media and edits are written after this loop, so a reference that
    // cannot be resolved leaves them untouched.
    for (auto& description : samples.descriptions) {
        auto path = quicktime::data_reference_path(from, quicktime::description_reference_index(description),
                                                   scope_of(*srcTrack->owner));
        if (!path) return report(path.failure(), couldNotResolveDataRef);
        auto known = std::find(paths.begin(), paths.end(), *path);
        if (known == paths.end()) {
            paths.push_back(*path);
            references.push_back(quicktime::file_data_reference(*path));
            // Adding to paths may have moved its storage, so the iterator is taken anew.
            known = paths.end() - 1;
        }
        // Reference indexes start at 1, hence the addition.
        quicktime::set_description_reference_index(description, std::uint16_t(known - paths.begin() + 1));
    }
    to.references = std::move(references);
    to.samples = std::move(samples);
    to.duration = from.duration;

    // The source's edits within the segment, moved to dstIn.
    std::vector<quicktime::edit> edits;
    // An empty edit of this length delays the segment. dstIn is already in the destination's time,
    // so scaling 1 to 1 leaves it as it is.
    if (dstIn > 0) edits.push_back(quicktime::edit{scaled(std::uint64_t(dstIn), 1, 1), -1, 0x10000});
    std::uint64_t start = 0, segment_start = std::uint64_t(srcIn), segment_end = segment_start + std::uint64_t(srcDuration);
    for (const quicktime::edit& e : effective_edits(*srcTrack)) {
        std::uint64_t end = start + e.track_duration;
        // The part shared by the edit and the segment. Edits 0 to 600 and 600 to 1200 with a
        // segment from 300 to 900 give 300 to 600 and 600 to 900.
        std::uint64_t first = std::max(start, segment_start), last = std::min(end, segment_end);
        if (first < last) {
            quicktime::edit piece = e;
            piece.track_duration = scaled(last - first, to_scale, from_scale);
            // The media time moves on by what was cut off the edit's front: 300 units at 600 a
            // second are 15 in a media at 30. An empty edit keeps its -1.
            if (e.media_time >= 0)
                piece.media_time = e.media_time + std::int64_t(scaled(first - start, from.time_scale, from_scale));
            edits.push_back(piece);
        }
        start = end;
    }
    dstTrack->data.edits = std::move(edits);
    // Must be set before the duration is computed, or track_duration would use the edit implied by
    // the media instead of these.
    dstTrack->data.has_edits = true;
    dstTrack->data.duration = track_duration(*dstTrack);
    update_movie_duration(destination);
    return report(noErr);
}

// Size, flags, edits and media are not copied; they belong to the destination.
OSErr CopyTrackSettings(Track srcTrack, Track dstTrack) {
    if (!srcTrack || !dstTrack) return report(invalidTrack, "no track");
    const quicktime::track& from = srcTrack->data;
    quicktime::track& to = dstTrack->data;
    to.transform = from.transform;
    to.layer = from.layer;
    to.alternate_group = from.alternate_group;
    to.volume = from.volume;
    // Clipping, matte and loading settings travel; references to other tracks do not.
    to.other.clear();
    // A tref atom lists track ids, which have a meaning only within the movie they come from.
    for (const quicktime::raw_atom& atom : from.other)
        if (atom.type != quicktime::codes::tref) to.other.push_back(atom);
    return report(noErr);
}

// Gives a track its one media, empty and referring to the movie's own file. Samples in other files
// come in through InsertTrackSegment, so a data reference is refused.
Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType /*dataRefType*/) {
    if (!theTrack) return report(invalidTrack, "no track"), nullptr;
    if (timeScale <= 0) return report(paramErr, "media time scale " + std::to_string(timeScale)), nullptr;
    if (dataRef) return report(paramErr, "media in other files are made by InsertTrackSegment only"), nullptr;
    if (theTrack->has_media) return report(paramErr, "the track has a media"), nullptr;
    theTrack->data.content = quicktime::new_media(mediaType, std::uint32_t(timeScale));
    // Without this path the self reference would name no file.
    theTrack->data.content.home_path = theTrack->owner->home_path;
    theTrack->has_media = true;
    report(noErr);
    return &theTrack->media;
}

// Reads from the stored handler atom's payload: the manufacturer at byte 12, the name at 24 as a
// Pascal string. A payload too short for one of them gives 0 or an empty name.
void GetMediaHandlerDescription(Media theMedia, OSType* mediaType, Str255 creatorName, OSType* creatorManufacturer) {
    if (!theMedia) return void(report(invalidMedia, "no media"));
    const quicktime::media& m = theMedia->owner->data.content;
    if (mediaType) *mediaType = m.handler_type;
    if (creatorManufacturer)
        *creatorManufacturer =
            m.handler.size() >= 16 ? std::uint32_t(quicktime::read_big_endian(m.handler.data() + 12, 4)) : 0;
    if (creatorName) {
        creatorName[0] = 0;
        if (m.handler.size() > 24) {
            // The declared length is held to the bytes present: a length of 40 in a payload of 30
            // bytes gives 30 - 25 = 5. The check above keeps the subtraction from going below
            // zero.
            std::size_t length = std::min<std::size_t>({m.handler[24], m.handler.size() - 25, 255});
            creatorName[0] = std::uint8_t(length);
            std::memcpy(creatorName + 1, m.handler.data() + 25, length);
        }
    }
    report(noErr);
}

TimeScale GetMediaTimeScale(Media theMedia) {
    if (!theMedia) return report(invalidMedia, "no media"), 0;
    return TimeScale(theMedia->owner->data.content.time_scale);
}

// The handle is part of the movie and is not freed on its own.
UserData GetMovieUserData(Movie theMovie) {
    if (!theMovie) return report(invalidMovie, "no movie"), nullptr;
    return &theMovie->user;
}

// Replaces the item of this type at the index or, when the index is one past the last, appends a
// new one; index 0 means 1. With two items of the type, 3 appends and 4 is refused.
OSErr SetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index) {
    if (!theUserData || size < 0 || (size > 0 && !data) || index < 0)
        return report(paramErr, "bad user data item");
    // A status that tests true is a failure. The memory is asked for before the payload is copied.
    if (status refused = quicktime::current_system().reserve_memory(std::size_t(size))) return report(*refused, memFullErr);
    quicktime::movie& m = theUserData->owner->data;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> payload(bytes, bytes + size);
    long seen = 0;
    long wanted = index == 0 ? 1 : index;
    for (quicktime::raw_atom& item : m.items) {
        // seen grows on items of the right type only, as the second test is skipped for the
        // others.
        if (item.type == udType && ++seen == wanted) {
            item.payload = std::move(payload);
            return report(noErr);
        }
    }
    // No item matched, so seen is now the number of items of this type.
    if (wanted != seen + 1) return report(userDataItemNotFound, "no user data item " + std::to_string(index));
    m.items.push_back(quicktime::raw_atom{udType, std::move(payload)});
    m.has_user_data = true;
    return report(noErr);
}

OSErr GetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index) {
    if (!theUserData || size < 0 || (size > 0 && !data)) return report(paramErr, "bad user data item");
    long seen = 0;
    long wanted = index == 0 ? 1 : index;
    for (const quicktime::raw_atom& item : theUserData->owner->data.items) {
        if (item.type == udType && ++seen == wanted) {
            // Copies no more than the buffer or the item holds. A shorter item leaves the rest of
            // the buffer unchanged, and its real size is not returned.
            std::memcpy(data, item.payload.data(), std::min<std::size_t>(std::size_t(size), item.payload.size()));
            return report(noErr);
        }
    }
    return report(userDataItemNotFound, "no user data item " + std::to_string(index));
}

// The comparison adds 1 for a match and 0 otherwise.
short CountUserDataType(UserData theUserData, OSType udType) {
    if (!theUserData) return report(paramErr, "no user data"), 0;
    short count = 0;
    for (const quicktime::raw_atom& item : theUserData->owner->data.items) count += item.type == udType;
    return count;
}

// Returns null for a negative size, a refused reservation or a failed allocation, and does not
// touch the error state.
Ptr NewPtr(long byteCount) {
    Ptr block = nullptr;
    // malloc may return null for 0 bytes, which would look like a failure, so one byte is
    // requested instead.
    if (byteCount >= 0 && !quicktime::current_system().reserve_memory(std::size_t(byteCount)))
        block = static_cast<Ptr>(std::malloc(byteCount > 0 ? std::size_t(byteCount) : 1));
    return block;
}

// Pairs with the malloc in NewPtr; null is allowed.
void DisposePtr(Ptr p) { std::free(p); }

}  // extern "C"
