/*
 * Renders the default scene into small images and judges the pixels: six views along the axes must
 * differ from one another, and the camera from front_camera must show the whole model at a useful
 * size. Both tests go from bound to front_camera to render_meshes, so a change in any of these can
 * fail them.
 */
#include "host/default_scene.h"

#include <gtest/gtest.h>

#include "host/render/framing.h"
#include "host/render/rasterizer.h"
#include "host/render/vector_math.h"

namespace host {
namespace {

// Mean over the pixels of the summed red, green and blue differences; black against white gives 3.
// The loop runs over a's pixels, so b needs at least as many, and a must not be empty.
double difference(const image_buffer& a, const image_buffer& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
               std::abs(a.pixels[i].b - b.pixels[i].b);
    return sum / a.pixels.size();
}

TEST(default_scene, looks_different_from_every_side_and_from_above_and_below) {
    auto scene = make_default_scene();
    bounding_sphere sphere = bound(*scene);
    camera_view front = front_camera(sphere, 35, {64, 48});
    // The bounding sphere looks the same from every direction, so the distance that fits it from
    // the front serves all six views.
    float d = length(front.eye - front.target);
    vec3 c = sphere.centre;
    std::vector<image_buffer> views;
    for (vec3 offset : {vec3{0, 0, d}, vec3{0, 0, -d}, vec3{d, 0, 0}, vec3{-d, 0, 0}, vec3{0, d, 0}, vec3{0, -d, 0}}) {
        camera_view view{c + offset, c, {0, 1, 0}, 35, perspective_mode};
        // Seen from straight above or below, the usual up vector would be parallel to the line of
        // sight and fix no orientation, so up lies along Z instead.
        if (offset.y > 0) view.up = {0, 0, -1};
        if (offset.y < 0) view.up = {0, 0, 1};
        image_buffer image(64, 48);
        render_meshes({{scene, identity()}}, view, {0.3f, 1, 0.5f}, {}, image, 0, 48);
        views.push_back(image);
    }
    // Mirrored sides would look alike after a flip; the colours alone already differ.
    for (std::size_t i = 0; i < views.size(); ++i)
        for (std::size_t j = i + 1; j < views.size(); ++j) EXPECT_GT(difference(views[i], views[j]), 0.02) << i << " " << j;
}

TEST(framing, the_front_camera_fits_the_whole_model) {
    auto scene = make_default_scene();
    // One wide and one tall image, so that the vertical field of view is the narrower one first
    // and the horizontal one second.
    for (host_image_size size : {host_image_size{80, 60}, host_image_size{40, 90}}) {
        camera_view view = front_camera(bound(*scene), 35, size);
        EXPECT_GT(view.eye.z, view.target.z);
        render_settings settings;
        image_buffer image(size.width, size.height, settings.background);
        render_meshes({{scene, identity()}}, view, {0, 0, 1}, settings, image, 0, size.height);
        auto is_background = [&](int x, int y) { return image.at(x, y).r == settings.background.r; };
        // The limits start inside out, so the first model pixel sets all four. If nothing is drawn
        // they stay that way, the spans come out negative, and the last check fails.
        int low_x = size.width, high_x = -1, low_y = size.height, high_y = -1;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                bool border = x == 0 || y == 0 || x == size.width - 1 || y == size.height - 1;
                if (border) {
                    EXPECT_TRUE(is_background(x, y)) << x << "," << y;
                }
                if (!is_background(x, y)) {
                    low_x = std::min(low_x, x), high_x = std::max(high_x, x);
                    low_y = std::min(low_y, y), high_y = std::max(high_y, y);
                }
            }
        // Not lost in the distance either: the model spans most of the narrower side.
        EXPECT_GT(std::max(float(high_x - low_x) / size.width, float(high_y - low_y) / size.height), 0.5f);
    }
}

}  // namespace
}  // namespace host
