#pragma once
// Which files a run of pictures takes, and in which order: the files named, or the pictures of
// one folder in the natural order of their names (IMG_2.jpg before IMG_10.jpg).
#include <string>
#include <vector>

#include "base/error.h"

namespace photos {

// Names compared with runs of digits as numbers ("IMG_2" < "IMG_10"), then byte by byte; a
// tie of equal numbers ("7" and "007") goes to the shorter run, so the order is total.
bool natural_less(const std::string& a, const std::string& b);

// The extensions of picture files, without the dot: jpg, jpeg, png, webp, tif, tiff, heic, heif, bmp.
const std::vector<std::string>& picture_extensions();
// Whether a name's extension is one of them, in any case.
bool has_picture_extension(const std::string& name);

struct picture_list {
    std::vector<std::string> files;
    std::vector<std::string> ignored;  // a folder's entries that are not pictures, each a warning
};

// The folder's pictures in natural order of their names. Entries without a picture's
// extension, subfolders and hidden files (a leading '.') are left out and named in ignored.
base::result<picture_list> list_folder(const std::string& folder);

}  // namespace photos
