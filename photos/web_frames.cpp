/*
 * Chooses the sizes a web page offers of a picture and produces JPEG views at those sizes. Views
 * are spread over the shared worker pool; each one is decoded once, scaled step by step from the
 * largest size down, and encoded with its own colour profile. Inside a view, failure travels as a
 * non-empty string beside an empty result, and the first step that fails ends that view. The
 * workers share a stop flag, raised by a failure or by the caller, which keeps views not yet begun
 * from starting.
 */
#include "photos/web_frames.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "host/render/worker_pool.h"
#include "photos/jpeg_colour.h"
#include "photos/picture_scaling.h"

namespace photos {

namespace {

// Keep these ascending: web_sizes appends them in this order and then the larger top size, and
// promises an ascending list.
constexpr std::uint32_t narrow_widths[] = {480, 960};

// view.width must not be zero. The product is made in double, so large sides do not overflow: 6000
// x 4000 at a width of 2048 gives 1365.33, rounded to 1365. A very flat view still gets a height
// of 1.
std::uint32_t height_at(picture_size view, std::uint32_t width) {
    return std::max<std::uint32_t>(1, std::uint32_t(std::lround(double(view.height) * width / view.width)));
}

using tj_handle = std::unique_ptr<void, int (*)(tjhandle)>;

std::string encoded_jpeg(tjhandle compressor, const rgb_picture& picture, const std::string& profile,
                         std::string& failure) {
    // With a null buffer TurboJPEG allocates the output itself, so it has to be released with
    // tjFree on both paths. The 0 passed for the pitch means rows without padding, as rgb_picture
    // stores them.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, picture.pixels.data(), int(picture.width), 0, int(picture.height), TJPF_RGB, &buffer,
                    &size, TJSAMP_420, web_quality, TJFLAG_ACCURATEDCT) != 0) {
        failure = std::string("cannot encode: ") + tjGetErrorStr2(compressor);
        tjFree(buffer);
        return {};
    }
    std::string out = with_icc_profile({reinterpret_cast<const char*>(buffer), size}, profile);
    tjFree(buffer);
    return out;
}

// One view at every size, or the reason it cannot be made.
std::vector<std::string> view_at_sizes(std::string_view view, const std::vector<picture_size>& sizes,
                                       std::uint64_t max_decoded_bytes, std::string& failure) {
    std::vector<std::string> out(sizes.size());
    const auto own = jpeg_size(view);
    if (!own) {
        failure = "not a JPEG picture that libjpeg-turbo reads";
        return {};
    }
    // The largest size not the view's own decides the scale of the decoding.
    std::optional<picture_size> largest;
    std::vector<bool> kept(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        kept[i] = sizes[i].width == own->width && sizes[i].height == own->height;
        if (!kept[i] && (!largest || sizes[i].width > largest->width)) largest = sizes[i];
    }
    // Every size is the view's own: the strings stay empty and nothing is decoded.
    if (!largest) return out;
    auto decoded = decode_jpeg_covering(view, *largest, max_decoded_bytes, failure);
    if (!decoded) return {};
    // Copied now because the decoded picture is moved from below, while each size is still to be
    // encoded with this profile.
    const std::string profile = decoded->profile;
    tj_handle compressor(tjInitCompress(), tjDestroy);
    if (!compressor) {
        failure = "libjpeg-turbo cannot start";
        return {};
    }
    // From the largest down, each resampled from the one above: the narrow ones cost little.
    std::vector<std::size_t> order(sizes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted instead of the sizes, so that out stays parallel to sizes. Widths of 480,
    // 960 and 2048 give the order 2, 1, 0.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a].width > sizes[b].width; });
    rgb_picture above = std::move(*decoded);
    for (const std::size_t i : order) {
        if (kept[i]) continue;
        auto resized = scaled(above, sizes[i].width, sizes[i].height);
        if (!resized) {
            failure = resized.failure().reason;
            return {};
        }
        out[i] = encoded_jpeg(compressor.get(), *resized, profile, failure);
        if (out[i].empty()) return {};
        // The next, narrower size starts from this one, and the larger picture's memory is given
        // up.
        above = std::move(*resized);
    }
    return out;
}

}  // namespace

// Fills in a side only when exactly one is zero. A height of 1067 with a 6000 x 4000 aspect gives
// 1600.5, rounded away from zero to 1601. Two given sides, two zero sides or an aspect with a zero
// side leave wanted as it is.
picture_size completed_size(picture_size wanted, picture_size aspect) {
    if (aspect.width == 0 || aspect.height == 0) return wanted;
    if (wanted.width == 0 && wanted.height != 0)
        wanted.width = std::max<std::uint32_t>(
                1, std::uint32_t(std::lround(double(aspect.width) * wanted.height / aspect.height)));
    else if (wanted.height == 0 && wanted.width != 0)
        wanted.height = height_at(aspect, wanted.width);
    return wanted;
}

std::vector<picture_size> web_sizes(picture_size view, picture_size largest) {
    if (view.width == 0 || view.height == 0) return {};
    picture_size top = completed_size(largest, view);
    // The view has no zero side here, so the width is still zero only if neither side was asked
    // for.
    if (top.width == 0) top = view.width <= web_width ? view : picture_size{web_width, height_at(view, web_width)};
    std::vector<picture_size> sizes;
    // Heights follow top, not the view: when 3000 x 1000 is asked of a 6000 x 4000 view, 480 gets
    // 160. The strict comparison keeps a top of 480 or 960 from appearing twice.
    for (const std::uint32_t width : narrow_widths)
        if (width < top.width) sizes.push_back({width, height_at(top, width)});
    sizes.push_back(top);
    return sizes;
}

std::optional<picture_size> jpeg_size(std::string_view jpeg) {
    // Only the header is parsed, so asking for the size costs no pixel decoding.
    tj_handle decompressor(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colour_space = 0;
    if (!decompressor || tjDecompressHeader3(decompressor.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                                             jpeg.size(), &width, &height, &subsampling, &colour_space) != 0)
        return std::nullopt;
    return picture_size{std::uint32_t(width), std::uint32_t(height)};
}

base::result<sized_views> views_at_sizes(const std::vector<std::string_view>& views,
                                              const std::vector<picture_size>& sizes, std::uint64_t max_decoded_bytes,
                                              const std::function<bool()>& go_on,
                                              const std::function<void(std::size_t made)>& done) {
    // Both vectors have their full length before the workers start, and a worker writes only at
    // its own index, so they need no lock.
    sized_views out(views.size());
    std::vector<std::string> failures(views.size());
    std::atomic<bool> stopped{false};
    std::mutex telling;
    std::size_t made = 0;
    host::worker_pool& pool = host::worker_pool::shared();
    pool.run(int(views.size()), pool.worker_count() + 1, [&](int i) {
        // Checked once at the start of a view; one already under way runs to its end.
        if (stopped) return;
        // Asked outside the lock, so go_on has to bear calls from several workers at once.
        if (!go_on()) {
            stopped = true;
            return;
        }
        try {
            out[std::size_t(i)] = view_at_sizes(views[std::size_t(i)], sizes, max_decoded_bytes, failures[std::size_t(i)]);
        } catch (const std::bad_alloc&) {
            // Turned into an ordinary failure of this view, so that the exception does not leave
            // the worker's function.
            failures[std::size_t(i)] = "out of memory";
        }
        if (!failures[std::size_t(i)].empty()) return void(stopped = true);
        // Counting and telling happen under one lock, so done hears 1, 2, 3 in order.
        const std::lock_guard<std::mutex> one_at_a_time(telling);
        ++made;
        if (done) done(made);
    });
    // Failures are looked at before the flag because a failure raises it too; otherwise it would
    // be reported as an interruption. Of several, the lowest index is named.
    for (std::size_t i = 0; i < views.size(); ++i)
        if (!failures[i].empty())
            return base::error{base::error::kind::invalid_data, "view " + std::to_string(i) + ": " + failures[i],
                                    0, ""};
    if (stopped) return base::error{base::error::kind::interrupted, "stopped", 0, ""};
    return out;
}

}  // namespace photos
