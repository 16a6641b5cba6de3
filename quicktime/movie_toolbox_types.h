#pragma once
// The Movie Toolbox's data types, by their published names, as this library defines them.
#include <cstddef>
#include <cstdint>

#include "quicktime/four_char_code.h"

typedef std::int16_t OSErr;
typedef std::uint32_t OSType;
typedef std::int32_t TimeValue;
typedef std::int32_t TimeScale;
typedef std::int32_t Fixed;  // 16.16
typedef std::uint8_t Boolean;
typedef std::int16_t ScriptCode;
typedef std::int8_t SInt8;
typedef unsigned char Str255[256];  // a length byte, then the letters
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStr255Param;
typedef char** Handle;

// The longest native path a file specification holds, its NUL included: QuickTime for Windows
// keeps to the system's MAX_PATH.
constexpr std::size_t native_path_size = 260;

// A file specification. The volume and folder pair of the Macintosh form is kept here as the
// native folder path, which NativePathNameToFSSpec fills in; name is a Pascal string.
struct FSSpec {
    std::int16_t vRefNum;
    std::int32_t parID;
    Str255 name;
    char folder[native_path_size];  // the native folder, with its trailing separator; empty for the current one
};

struct TimeRecord;

// Opaque to callers.
struct movie_record;
struct track_record;
struct media_record;
struct user_data_record;
typedef movie_record* Movie;
typedef track_record* Track;
typedef media_record* Media;
typedef user_data_record* UserData;

enum : OSErr {
    noErr = 0,
    dskFulErr = -34,
    ioErr = -36,
    eofErr = -39,
    fnfErr = -43,
    dupFNErr = -48,
    paramErr = -50,
    permErr = -54,
    wrPermErr = -61,
    memFullErr = -108,
    userCanceledErr = -128,
    couldNotResolveDataRef = -2000,
    badPublicMovieAtom = -2002,
    invalidMedia = -2008,
    invalidTrack = -2009,
    invalidMovie = -2010,
    invalidDataRef = -2012,
    userDataItemNotFound = -2026,
    noMovieFound = -2048,
};

enum : SInt8 { fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };

enum : std::int32_t {
    createMovieFileDeleteCurFile = std::int32_t(0x80000000u),
    createMovieFileDontCreateMovie = 0x40000000,
    createMovieFileDontOpenFile = 0x20000000,
    createMovieFileDontCreateResFile = 0x10000000,
};

enum : std::int32_t {
    flattenAddMovieToDataFork = 1,
    flattenActiveTracksOnly = 4,
    flattenDontInterleaveFlatten = 8,
    flattenForceMovieResourceBeforeMovieData = 64,
};

enum : std::int32_t { movieTrackMediaType = 1, movieTrackCharacteristic = 2, movieTrackEnabledOnly = 4 };
enum : std::int16_t { nextTimeMediaSample = 1 };
enum : std::int32_t { hintsHighQuality = 0x100 };
enum : std::int16_t { movieInDataForkResID = -1 };
enum : OSType { VideoMediaType = quicktime::codes::vide, SoundMediaType = quicktime::codes::soun };
