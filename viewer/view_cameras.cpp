/*
 * Projects points of a model into captured views, tests them against coarse depth images, and
 * packs the cameras and depths into bytes and back. A movie's item goes through the reader, whose
 * result place_point can use directly. Writer and reader share one big-endian layout: a 24-byte
 * header, then for each view 16 floats, a depth range, a length and a zlib stream of 16-bit
 * samples. A change to one side must be made in the other, with a new version number, since the
 * reader accepts version 1 alone.
 */
#include "viewer/view_cameras.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "budgets/budgets.h"
#include "quicktime/big_endian.h"

namespace viewer {

namespace {

// version and flags, frame width and height, depth width and height, views
constexpr std::size_t header_bytes = 24;
// the projection's 16 numbers, the nearest and farthest depth the samples span, and the bytes of
// the depth image, deflated (zlib's format): a picture mostly of nothing seen packs some five times
constexpr std::size_t view_header_bytes = 76;
constexpr std::uint16_t nothing_there = 0xffff;
// The farthest depth maps to 65534, so no finite depth rounds up to 0xffff and turns into nothing
// seen. A range of 1.5 to 5 gives steps of 3.5 / 65534, about 0.00005.
constexpr double sample_steps = 65534;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    quicktime::write_big_endian(bytes, value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void put_float(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put_u32(out, bits);
}

float float_at(const std::uint8_t* at) {
    const auto bits = std::uint32_t(quicktime::read_big_endian(at, 4));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::uint32_t u32_at(const std::uint8_t* at) { return std::uint32_t(quicktime::read_big_endian(at, 4)); }

base::error fault(std::uint64_t offset, const std::string& reason) {
    return base::invalid_data(offset, "view cameras: " + reason);
}

}  // namespace

point_in_view place_point(const view_cameras& cameras, std::size_t view, const std::array<double, 3>& point) {
    point_in_view placed;
    // An unknown view gives the default: (0, 0) and not visible.
    if (view >= cameras.views.size()) return placed;
    const view_camera& camera = cameras.views[view];
    const auto row = [&](int r) {
        const float* m = &camera.projection[std::size_t(r) * 4];
        return m[0] * point[0] + m[1] * point[1] + m[2] * point[2] + m[3];
    };
    const double w = row(3), depth = row(2);
    // Written as a negation so that a NaN fails too. Dividing by a w of 0 or less would give
    // infinity or a mirrored position.
    if (!(w > 0)) return placed;
    placed.x = row(0) / w;
    placed.y = row(1) / w;
    // A point outside the frame keeps its x and y but stays hidden. The test also keeps negative
    // numbers out of the casts to std::size_t below.
    if (!(placed.x >= 0 && placed.y >= 0 && placed.x < cameras.frame_width && placed.y < cameras.frame_height))
        return placed;
    // The farthest surface seen in the point's cell and the cells around it: a point at a
    // silhouette, where the surface it is on shows in a sliver, is still seen.
    const std::size_t cell_x = std::size_t(placed.x * cameras.depth_width / cameras.frame_width);
    const std::size_t cell_y = std::size_t(placed.y * cameras.depth_height / cameras.frame_height);
    // One neighbouring cell with nothing seen makes this infinite, and the point then shows at any
    // depth. The loops trim the 3x3 block at the image's edges, and start at 0 for cell 0, where
    // subtracting 1 would wrap.
    double seen = -std::numeric_limits<double>::infinity();
    for (std::size_t y = cell_y ? cell_y - 1 : 0; y <= cell_y + 1 && y < cameras.depth_height; ++y)
        for (std::size_t x = cell_x ? cell_x - 1 : 0; x <= cell_x + 1 && x < cameras.depth_width; ++x)
            seen = std::max(seen, double(camera.depth[y * cameras.depth_width + x]));
    // Pixels a unit of the model spans across the view at depth 1 (perspective) or anywhere
    // (parallel): the x row without its part along the camera's axis, which is the w row.
    const float* x_row = &camera.projection[0];
    const float* w_row = &camera.projection[12];
    const double axis = std::sqrt(double(w_row[0]) * w_row[0] + double(w_row[1]) * w_row[1] + double(w_row[2]) * w_row[2]);
    double along = 0;
    // For an x row of (100, 0, 32) and a w row of (0, 0, 1), `along` is 32 and removing it leaves
    // (100, 0, 0), or 100 pixels a unit. The 32 only shifts the picture and must not count as
    // scale. When the w row has no direction, `axis` is 0 and the x row is used whole.
    if (axis > 0) along = (x_row[0] * w_row[0] + x_row[1] * w_row[1] + x_row[2] * w_row[2]) / axis;
    const double sx = x_row[0] - (axis > 0 ? along * w_row[0] / axis : 0);
    const double sy = x_row[1] - (axis > 0 ? along * w_row[1] / axis : 0);
    const double sz = x_row[2] - (axis > 0 ? along * w_row[2] / axis : 0);
    const double scale = std::sqrt(sx * sx + sy * sy + sz * sz) / (axis > 0 ? axis : 1);
    const double cell = double(cameras.frame_width) / cameras.depth_width;
    // The length in the model that one pixel covers at the point's depth; a scale of 0 gives 0
    // instead of a division by zero.
    const double pixel = scale > 0 ? (axis > 0 ? std::fabs(depth) : 1.0) / scale : 0;
    // With 8-pixel cells, 100 pixels a unit and a surface at 5, a point at 7 gets 0.14 + 0.56 =
    // 0.70 and is hidden, as 7 > 5.70. One at 5.5 gets 0.11 + 0.44 = 0.55 and shows, as 5.5 <=
    // 5.55.
    const double tolerance = 0.02 * std::fabs(depth) + cell * pixel;
    placed.visible = depth <= seen + tolerance;
    return placed;
}

std::vector<std::uint8_t> write_view_cameras(const view_cameras& cameras) {
    std::vector<std::uint8_t> out;
    const std::size_t samples = std::size_t(cameras.depth_width) * cameras.depth_height;
    out.reserve(header_bytes + cameras.views.size() * (view_header_bytes + 2 * samples));
    put_u32(out, 1 << 16);  // version 1, no flags
    // This order fixes the offsets 4, 8, 12, 16 and 20 that the reader uses.
    for (std::uint32_t value : {cameras.frame_width, cameras.frame_height, cameras.depth_width, cameras.depth_height,
                                std::uint32_t(cameras.views.size())})
        put_u32(out, value);
    for (const view_camera& view : cameras.views) {
        for (float value : view.projection) put_float(out, value);
        // Only finite depths set the range: an infinity would leave no detail for the others.
        float nearest = std::numeric_limits<float>::infinity(), farthest = -nearest;
        for (float depth : view.depth)
            if (std::isfinite(depth)) nearest = std::min(nearest, depth), farthest = std::max(farthest, depth);
        // With no finite depth the range is still infinity to minus infinity, which the reader
        // would refuse, so 0 to 0 is written.
        if (!(nearest <= farthest)) nearest = farthest = 0;
        put_float(out, nearest);
        put_float(out, farthest);
        const double span = double(farthest) - nearest;
        std::vector<std::uint8_t> image(2 * samples);
        for (std::size_t i = 0; i < samples; ++i) {
            // A depth list shorter than the image is filled up with nothing seen; a longer one is
            // cut.
            const float depth = i < view.depth.size() ? view.depth[i] : std::numeric_limits<float>::infinity();
            const std::uint16_t sample =
                !std::isfinite(depth) ? nothing_there
                                      : std::uint16_t(span > 0 ? std::lround((depth - nearest) / span * sample_steps) : 0);
            image[2 * i] = std::uint8_t(sample >> 8);
            image[2 * i + 1] = std::uint8_t(sample);
        }
        // Room for the worst case. compress2 then sets `packed` to the size it used, and only that
        // many bytes are copied out.
        uLongf packed = compressBound(uLong(image.size()));
        std::vector<std::uint8_t> deflated(packed);
        if (compress2(deflated.data(), &packed, image.data(), uLong(image.size()), 6) != Z_OK) packed = 0;
        put_u32(out, std::uint32_t(packed));
        out.insert(out.end(), deflated.begin(), deflated.begin() + std::ptrdiff_t(packed));
    }
    return out;
}

base::result<view_cameras> read_view_cameras(const std::vector<std::uint8_t>& payload) {
    if (payload.size() < header_bytes)
        return fault(0, std::to_string(payload.size()) + " bytes, fewer than the " + std::to_string(header_bytes) +
                            " of its header");
    const std::uint8_t* bytes = payload.data();
    // The version is the high half of the first field; the flags in the low half are not looked
    // at.
    if (const std::uint32_t version = u32_at(bytes) >> 16; version != 1)
        return base::unsupported(0, "view cameras: version " + std::to_string(version) + ", not 1");
    view_cameras cameras;
    cameras.frame_width = u32_at(bytes + 4);
    cameras.frame_height = u32_at(bytes + 8);
    cameras.depth_width = u32_at(bytes + 12);
    cameras.depth_height = u32_at(bytes + 16);
    const std::uint32_t views = u32_at(bytes + 20);
    // Ruling out 0 here keeps the division by `samples` below defined, and the frame's sides,
    // being no smaller, are then nonzero too.
    if (cameras.depth_width == 0 || cameras.depth_height == 0 || cameras.depth_width > cameras.frame_width ||
        cameras.depth_height > cameras.frame_height)
        return fault(4, "a depth image of " + std::to_string(cameras.depth_width) + "x" +
                            std::to_string(cameras.depth_height) + " for frames of " +
                            std::to_string(cameras.frame_width) + "x" + std::to_string(cameras.frame_height));
    // Multiplied in 64 bits: 65536 x 65536 would come out as 0 in 32.
    const std::uint64_t samples = std::uint64_t(cameras.depth_width) * cameras.depth_height;
    const std::uint64_t limit = budgets::limit(budgets::view_depth_samples);
    // Dividing the limit avoids a product that could overflow. With a limit of 67108864 and 1200
    // samples a view, 55924 views pass and 55925 do not. This comes before the memory is asked
    // for.
    if (samples > limit || views > limit / samples) {
        base::error refused = fault(20, std::to_string(views) + " views of " + std::to_string(samples) +
                                            " depths: " + budgets::over(budgets::view_depth_samples));
        // The kind tells callers that a limit was hit, where fault() alone reports bad data.
        refused.what = base::error::kind::no_memory;
        return refused;
    }
    if (views > (payload.size() - header_bytes) / view_header_bytes)
        return fault(20, std::to_string(views) + " views need at least " +
                             std::to_string(header_bytes + std::uint64_t(views) * view_header_bytes) +
                             " bytes, and the item holds " + std::to_string(payload.size()));
    cameras.views.resize(views);
    // One buffer serves each view in turn.
    std::vector<std::uint8_t> image(std::size_t(2 * samples));
    std::size_t at = header_bytes;
    for (view_camera& view : cameras.views) {
        const std::size_t start = at;
        for (float& value : view.projection) {
            value = float_at(bytes + at);
            at += 4;
        }
        const float nearest = float_at(bytes + at), farthest = float_at(bytes + at + 4);
        const std::uint32_t packed = u32_at(bytes + at + 8);
        at += 12;
        bool finite = std::isfinite(nearest) && std::isfinite(farthest) && nearest <= farthest;
        for (float value : view.projection) finite = finite && std::isfinite(value);
        if (!finite)
            return fault(start, "view " + std::to_string(&view - cameras.views.data()) +
                                    " holds a number that is not finite, or a depth range that ends before it starts");
        const std::string named = "view " + std::to_string(&view - cameras.views.data()) + "'s depth image";
        if (packed > payload.size() - at)
            return fault(start, named + " of " + std::to_string(packed) + " bytes runs past the item's end");
        // Exactly the samples from exactly its bytes.
        uLongf inflated = uLongf(image.size());
        // uncompress2 takes both lengths as limits and sets them to what it produced and consumed,
        // so a short image or bytes left after the stream show up in the two comparisons.
        uLong consumed = packed;
        if (uncompress2(image.data(), &inflated, bytes + at, &consumed) != Z_OK || inflated != image.size() ||
            consumed != packed)
            return fault(at, named + " does not inflate to its " + std::to_string(samples) + " samples");
        at += packed;
        view.depth.resize(std::size_t(samples));
        const double span = double(farthest) - nearest;
        for (std::size_t i = 0; i < view.depth.size(); ++i) {
            const auto sample = std::uint16_t(quicktime::read_big_endian(image.data() + 2 * i, 2));
            view.depth[i] = sample == nothing_there ? std::numeric_limits<float>::infinity()
                                                    : float(nearest + span * sample / sample_steps);
        }
        // Not one view more than the header says.
        if (&view == &cameras.views.back() && at != payload.size())
            return fault(at, std::to_string(payload.size() - at) + " bytes after the last view");
    }
    // The check inside the loop never runs when there are no views.
    if (views == 0 && payload.size() != header_bytes)
        return fault(header_bytes, std::to_string(payload.size() - header_bytes) + " bytes after the last view");
    return cameras;
}

base::result<std::optional<view_cameras>> movie_view_cameras(const quicktime::movie& movie) {
    for (const quicktime::raw_atom& item : movie.items) {
        // The first matching item decides: if it cannot be read, the result is an error and later
        // items are not tried.
        if (item.type != view_cameras_code) continue;
        auto read = read_view_cameras(item.payload);
        if (!read) return read.failure();
        return std::optional<view_cameras>(std::move(*read));
    }
    return std::optional<view_cameras>();
}

std::string describe_view_cameras(const view_cameras& cameras) {
    return std::to_string(cameras.views.size()) + " views of " + std::to_string(cameras.frame_width) + "x" +
           std::to_string(cameras.frame_height) + ", depth " + std::to_string(cameras.depth_width) + "x" +
           std::to_string(cameras.depth_height);
}

}  // namespace viewer
