#pragma once
// A JPEG picture's colours as browsers show them: decoded at a reduced scale where that still
// covers the size wanted (libjpeg-turbo's scaled IDCT), CMYK and YCCK turned into RGB as Adobe
// writes them, and the ICC profile that says what its RGB values mean, carried over into a
// picture encoded from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "photos/photo_movie.h"
#include "photos/rgb_picture.h"

namespace photos {

// The picture decoded to RGB at the smallest of libjpeg-turbo's scales (1/8 to 1) whose sides
// cover `covering` (its own size when nothing smaller does), with its RGB profile (as
// rgb_icc_profile finds it); a decoded picture beyond `max_decoded_bytes` (four bytes a pixel)
// is refused. Nothing, and the reason, when it fails; a decode that its watch ends gives the
// watch's reason alone, and says so in `interrupted`.
std::optional<rgb_picture> decode_jpeg_covering(std::string_view jpeg, picture_size covering,
                                                std::uint64_t max_decoded_bytes, std::string& failure,
                                                bool* interrupted = nullptr);

// CMYK samples as the decoder hands them, into RGB: Adobe's files (those with an APP14 "Adobe"
// segment, YCCK ones always) store the inks inverted, others as they are.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted, std::uint8_t* rgb);

// A JPEG carries an ICC profile in up to 255 APP2 segments of this many bytes of it each (a
// segment's length counts itself, the signature "ICC_PROFILE\0", and the chunk's number and count).
inline constexpr std::size_t icc_chunk_bytes = 65535 - 2 - 12 - 2;
inline constexpr std::size_t largest_jpeg_profile = 255 * icc_chunk_bytes;

// The ICC profile of the picture, its APP2 chunks joined in order, when it describes RGB values;
// empty otherwise (none, a damaged one, or one of CMYK or grey, which the RGB made here is not).
std::string rgb_icc_profile(std::string_view jpeg);

// The JPEG with the profile's APP2 segments after its start of image and JFIF segment.
std::string with_icc_profile(std::string_view jpeg, const std::string& profile);

}  // namespace photos
