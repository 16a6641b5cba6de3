#pragma once
// The Movie Toolbox operations this library serves, by their published names and with their
// published meaning, over the library's own movie files. Every operation sets the result that
// GetMoviesError reports; the first failure since ClearMoviesStickyError stays in
// GetMoviesStickyError.
#include <string>

#include "quicktime/base_names.h"
#include "quicktime/movie_toolbox_types.h"

extern "C" {

OSErr NativePathNameToFSSpec(char* path, FSSpec* spec, long flags);

OSErr CreateMovieFile(const FSSpec* fileSpec, OSType creator, ScriptCode scriptTag, long createMovieFileFlags,
                      short* resRefNum, Movie* newMovie);
OSErr OpenMovieFile(const FSSpec* fileSpec, short* resRefNum, SInt8 permission);
OSErr CloseMovieFile(short resRefNum);
OSErr DeleteMovieFile(const FSSpec* fileSpec);
OSErr NewMovieFromFile(Movie* theMovie, short resRefNum, short* resId, StringPtr resName, short newMovieFlags,
                       Boolean* dataRefWasChanged);
OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param resName);
void DisposeMovie(Movie theMovie);
Movie FlattenMovieData(Movie theMovie, long movieFlattenFlags, const FSSpec* theFile, OSType creator,
                       ScriptCode scriptTag, long createMovieFileFlags);

OSErr GetMoviesError(void);
OSErr GetMoviesStickyError(void);
void ClearMoviesStickyError(void);

void SetMoviePlayHints(Movie theMovie, long flags, long flagsMask);
TimeScale GetMovieTimeScale(Movie theMovie);
TimeValue GetMovieDuration(Movie theMovie);
TimeValue GetMovieTime(Movie theMovie, TimeRecord* currentTime);
void SetMovieTimeValue(Movie theMovie, TimeValue newtime);
void SetMoviePosterTime(Movie theMovie, TimeValue posterTime);
void SetMoviePreviewTime(Movie theMovie, TimeValue previewTime, TimeValue previewDuration);
void GetMovieNextInterestingTime(Movie theMovie, short interestingTimeFlags, short numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed rate,
                                 TimeValue* interestingTime, TimeValue* interestingDuration);

Track GetMovieIndTrack(Movie theMovie, long index);
Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags);
Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short trackVolume);
Media GetTrackMedia(Track theTrack);
void GetTrackDimensions(Track theTrack, Fixed* width, Fixed* height);
short GetTrackVolume(Track theTrack);
short GetTrackLayer(Track theTrack);
void SetTrackLayer(Track theTrack, short layer);
void SetTrackEnabled(Track theTrack, Boolean isEnabled);
TimeValue GetTrackDuration(Track theTrack);
OSErr InsertTrackSegment(Track srcTrack, Track dstTrack, TimeValue srcIn, TimeValue srcDuration, TimeValue dstIn);
OSErr CopyTrackSettings(Track srcTrack, Track dstTrack);

Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType dataRefType);
void GetMediaHandlerDescription(Media theMedia, OSType* mediaType, Str255 creatorName, OSType* creatorManufacturer);
TimeScale GetMediaTimeScale(Media theMedia);

UserData GetMovieUserData(Movie theMovie);
OSErr SetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index);
OSErr GetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index);
short CountUserDataType(UserData theUserData, OSType udType);

// The Memory Manager's blocks.
typedef char* Ptr;
Ptr NewPtr(long byteCount);
void DisposePtr(Ptr p);
}

namespace quicktime {

// What went wrong in the last failed operation, in words: "file: offset: reason".
std::string last_failure_detail();

// The native path that a file specification names: its folder, then its name.
std::string spec_path(const FSSpec& spec);

// Whether the data references of a movie read from a file the library did not make may name
// files outside that movie's folder (they may not, unless the user trusts the movie).
void allow_outside_references(bool allowed);


}  // namespace quicktime
