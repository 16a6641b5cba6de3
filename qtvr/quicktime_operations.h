/*
 * Declares, with C linkage, the calls for opening or creating a movie file, copying tracks into a
 * new movie, setting its poster, preview and user data, and saving or flattening it. An open file
 * is known by a short reference number, separate from the Movie held in memory, so each has to be
 * released by its own call. Many calls return an OSErr; those that return a handle, a value or
 * nothing leave their error to be fetched with GetMoviesError or GetMoviesStickyError.
 */
#pragma once
// The QuickTime operations the object-movie writer calls, by their published names. The
// movie-file library defines them (and checks these declarations against its own).
#include "quicktime/movie_toolbox_types.h"

extern "C" {

OSErr NativePathNameToFSSpec(char* path, FSSpec* spec, long flags);
// On success the caller holds two things: the file reference, ended by CloseMovieFile, and the
// movie, ended by DisposeMovie.
OSErr CreateMovieFile(const FSSpec* fileSpec, OSType creator, ScriptCode scriptTag, long createMovieFileFlags,
                      short* resRefNum, Movie* newMovie);
OSErr OpenMovieFile(const FSSpec* fileSpec, short* resRefNum, SInt8 permission);
OSErr NewMovieFromFile(Movie* theMovie, short resRefNum, short* resId, StringPtr resName, short newMovieFlags,
                       Boolean* dataRefWasChanged);
void SetMoviePlayHints(Movie theMovie, long flags, long flagsMask);
// The sticky error keeps the first failure until it is cleared, so clear it before a run of calls
// and read it once afterwards.
void ClearMoviesStickyError(void);
// The index counts from 1.
Track GetMovieIndTrackType(Movie theMovie, long index, OSType trackType, long flags);
Media GetTrackMedia(Track theTrack);
// Fixed holds 16 whole and 16 fraction bits: a width of 320 is stored as 320 * 65536 = 20971520.
void GetTrackDimensions(Track theTrack, Fixed* width, Fixed* height);
short GetTrackVolume(Track theTrack);
Track NewMovieTrack(Movie theMovie, Fixed width, Fixed height, short trackVolume);
void GetMediaHandlerDescription(Media theMedia, OSType* mediaType, Str255 creatorName, OSType* creatorManufacturer);
TimeScale GetMediaTimeScale(Media theMedia);
Media NewTrackMedia(Track theTrack, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType dataRefType);
// Counted in the movie's time scale, not in that of the track's media.
TimeValue GetTrackDuration(Track theTrack);
// srcIn and srcDuration are in the source movie's time scale and dstIn in the destination's, so
// they need converting when the two scales differ.
OSErr InsertTrackSegment(Track srcTrack, Track dstTrack, TimeValue srcIn, TimeValue srcDuration, TimeValue dstIn);
OSErr CopyTrackSettings(Track srcTrack, Track dstTrack);
short GetTrackLayer(Track theTrack);
void SetTrackLayer(Track theTrack, short layer);
void SetTrackEnabled(Track theTrack, Boolean isEnabled);
OSErr GetMoviesStickyError(void);
OSErr GetMoviesError(void);
void GetMovieNextInterestingTime(Movie theMovie, short interestingTimeFlags, short numMediaTypes,
                                 const OSType* whichMediaTypes, TimeValue time, Fixed rate,
                                 TimeValue* interestingTime, TimeValue* interestingDuration);
TimeValue GetMovieTime(Movie theMovie, TimeRecord* currentTime);
UserData GetMovieUserData(Movie theMovie);
OSErr SetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index);
void SetMoviePosterTime(Movie theMovie, TimeValue posterTime);
void SetMovieTimeValue(Movie theMovie, TimeValue newtime);
void SetMoviePreviewTime(Movie theMovie, TimeValue previewTime, TimeValue previewDuration);
OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param resName);
OSErr CloseMovieFile(short resRefNum);
void DisposeMovie(Movie theMovie);
// The returned movie is a new one that the caller must dispose of as well.
Movie FlattenMovieData(Movie theMovie, long movieFlattenFlags, const FSSpec* theFile, OSType creator,
                       ScriptCode scriptTag, long createMovieFileFlags);
OSErr DeleteMovieFile(const FSSpec* fileSpec);
typedef char* Ptr;
// Returns null when memory runs out; a block obtained here goes back through DisposePtr.
Ptr NewPtr(long byteCount);
void DisposePtr(Ptr p);
}
