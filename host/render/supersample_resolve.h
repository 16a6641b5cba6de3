#pragma once
// The supersample resolve: each output pixel is the mean of its s × s samples (placed by the
// sample pattern of s cells). Where they all show one triangle, that triangle is shaded once at
// the pixel's centre with the pixel's footprint (as multisampling does); at an edge each
// triangle the pixel shows is shaded once, at the middle of the samples it covers with one
// sample's footprint, and counts for as many samples (the reflection rays of one part cast once a pixel, see reflection_memo).
#include "host/render/image_buffer.h"
#include "host/render/surface_sampling.h"
#include "host/render/visibility.h"

namespace host {

// Output rows [row_begin, row_end), whose samples the band holds.
void resolve_band(const sample_band& band, int supersampling, const frame_lighting& frame, host_pixel background,
                  image_buffer& image, int row_begin, int row_end);

}  // namespace host
