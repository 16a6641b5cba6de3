/*
 * Renders small scenes built in code and checks single pixels, or counts of them, against values
 * worked out from the camera and light. The shared camera sits 10 units from the origin and the
 * default image is 64x48, so one unit at z = 0 covers 7 pixels (24 rows / 3.43 units) and the
 * origin falls at (32, 24). The shared settings switch off ambient light and supersampling, and a
 * test that needs either turns it back on in its own copy.
 */
#include "host/rasterizer.h"

#include <gtest/gtest.h>

#include "host/vector_math.h"

namespace host {
namespace {

// A flat square of side 2·half facing +Z at depth z, in one colour.
std::shared_ptr<triangle_mesh> square(float half, float z, vec3 colour, float cx = 0, float cy = 0) {
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->positions = {{cx - half, cy - half, z}, {cx + half, cy - half, z}, {cx + half, cy + half, z}, {cx - half, cy + half, z}};
    mesh->normals.assign(4, {0, 0, 1});
    mesh->colours.assign(4, colour);
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

const camera_view front{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};

render_settings plain(int threads = 1) {
    render_settings settings;
    settings.ambient = 0;
    settings.diffuse = 1;
    settings.supersampling = 1;
    settings.threads = threads;
    return settings;
}

image_buffer render(const std::vector<placed_mesh>& meshes, const camera_view& camera, vec3 light,
                    const render_settings& settings, int w = 64, int h = 48) {
    image_buffer image(w, h, settings.background);
    render_meshes(meshes, camera, light, settings, image, 0, h);
    return image;
}

TEST(rasterizer, nearer_surfaces_hide_farther_ones_in_either_order) {
    auto red = square(1, 0, {1, 0, 0});
    auto green = square(1, 2, {0, 1, 0});  // nearer the camera
    // The depth keys are 1/10 for red and 1/8 for green, so green must win whether it is drawn
    // second or first.
    for (auto order : {std::vector<placed_mesh>{{red, identity()}, {green, identity()}},
                       std::vector<placed_mesh>{{green, identity()}, {red, identity()}}}) {
        image_buffer image = render(order, front, {0, 0, 1}, plain());
        EXPECT_FLOAT_EQ(image.at(32, 24).g, 1);
        EXPECT_FLOAT_EQ(image.at(32, 24).r, 0);
    }
}

TEST(rasterizer, perspective_maps_the_film_height_onto_the_image) {
    // At distance 10 with zoom 35 the image's half height spans 10 · 12 / 35 = 3.43 units.
    auto mesh = square(1, 0, {1, 1, 1}, 0, 10 * 12.0f / 35 * 0.5f);  // centred at a quarter height up
    image_buffer image = render({{mesh, identity()}}, front, {0, 0, 1}, plain(), 64, 48);
    // The square's centre lands 12 rows above the middle.
    EXPECT_GT(image.at(32, 12).r, 0.9f);
    EXPECT_LT(image.at(32, 40).r, 0.5f);
}

TEST(rasterizer, diffuse_follows_the_angle_to_the_light_plus_ambient) {
    auto mesh = square(3, 0, {1, 1, 1});
    render_settings settings = plain();
    settings.ambient = 0.2f;
    settings.diffuse = 0.8f;
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 0, 1}, settings).at(32, 24).r, 1.0f, 1e-5);
    // The light is made unit length, so the cosine is 0.707 and the result about 0.766.
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 1, 1}, settings).at(32, 24).r, 0.2f + 0.8f * std::sqrt(0.5f), 1e-5);
    // Light from behind gives a cosine of -1, clamped to 0, which leaves the ambient part.
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 0, -1}, settings).at(32, 24).r, 0.2f, 1e-5);
}

TEST(rasterizer, interpolates_vertex_colours) {
    auto mesh = square(3, 0, {0, 0, 0});
    mesh->colours = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};  // red below, blue above
    image_buffer image = render({{mesh, identity()}}, front, {0, 0, 1}, plain());
    EXPECT_GT(image.at(32, 40).r, image.at(32, 40).b);
    EXPECT_GT(image.at(32, 8).b, image.at(32, 8).r);
    EXPECT_NEAR(image.at(32, 24).r, 0.5f, 0.05f);
}

TEST(rasterizer, anti_aliasing_blends_edges) {
    // The edges fall 7.49 pixels from the centre, for instance at x = 24.51, where two of a
    // pixel's four sample columns are covered: 0.5 + 0.5 · 0.12 = 0.56 in red.
    auto mesh = square(1.07f, 0, {1, 1, 1});  // edges between pixel boundaries
    render_settings settings = plain();
    settings.supersampling = 4;
    image_buffer image = render({{mesh, identity()}}, front, {0, 0, 1}, settings);
    int partial = 0;
    for (const host_pixel& p : image.pixels) partial += p.r > 0.3f && p.r < 0.9f;
    EXPECT_GT(partial, 10);
}

TEST(rasterizer, threads_give_the_same_image) {
    auto mesh = square(2, 0, {0.3f, 0.6f, 0.9f});
    image_buffer one = render({{mesh, identity()}}, front, {0, 1, 1}, plain(1), 100, 77);
    // 77 rows make ten bands, the last of 5 rows, for up to 7 threads; exact equality holds
    // because the triangles keep their order however they are sliced.
    image_buffer many = render({{mesh, identity()}}, front, {0, 1, 1}, plain(7), 100, 77);
    for (std::size_t i = 0; i < one.pixels.size(); ++i) {
        ASSERT_EQ(one.pixels[i].r, many.pixels[i].r) << i;
        ASSERT_EQ(one.pixels[i].b, many.pixels[i].b) << i;
    }
}

TEST(rasterizer, renders_only_the_rows_asked) {
    auto mesh = square(3, 0, {1, 1, 1});
    host_pixel marker{0.5f, 0.25f, 0.125f};
    image_buffer image(64, 48, marker);
    // The square covers rows 3 to 44, so painting outside rows 20 and 21 would change the marker
    // in rows 19 and 22.
    render_meshes({{mesh, identity()}}, front, {0, 0, 1}, plain(), image, 20, 2);
    EXPECT_EQ(image.at(32, 19).g, marker.g);
    EXPECT_GT(image.at(32, 20).g, 0.9f);
    EXPECT_GT(image.at(32, 21).g, 0.9f);
    EXPECT_EQ(image.at(32, 22).g, marker.g);
}

TEST(rasterizer, clips_what_reaches_behind_the_camera_and_skips_bad_triangles) {
    auto mesh = std::make_shared<triangle_mesh>();
    // A floor from far ahead to behind the eye.
    mesh->positions = {{-5, -1, -20}, {5, -1, -20}, {5, -1, 20}, {-5, -1, 20}, {0, 0, 0}};
    mesh->colours.assign(5, {1, 1, 1});
    // The first two triangles cross the near plane; the third has no area, and the fourth names
    // vertex 99 of 5 and is skipped before that vertex is read.
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {0, 0, 1}, {0, 1, 99}};
    image_buffer image = render({{mesh, identity()}}, front, {0, 1, 0}, plain());
    EXPECT_GT(image.at(32, 47).r, 0.9f);  // the floor just below the eye
    EXPECT_LT(image.at(32, 2).r, 0.5f);   // above the horizon: background
}

TEST(rasterizer, parallel_projection_keeps_size_with_depth) {
    camera_view parallel = front;
    parallel.mode = parallel_mode;
    // The depths are 6 and 30, yet the parallel scale uses only the eye-to-target distance, 10:
    // both squares are 14 pixels wide, against about 23 and 5 in perspective.
    auto near_square = square(1, 4, {1, 1, 1});
    auto far_square = square(1, -20, {1, 1, 1});
    auto width = [&](std::shared_ptr<triangle_mesh> mesh) {
        image_buffer image = render({{mesh, identity()}}, parallel, {0, 0, 1}, plain());
        int count = 0;
        for (int x = 0; x < image.width; ++x) count += image.at(x, 24).r > 0.5f;
        return count;
    };
    EXPECT_EQ(width(near_square), width(far_square));
    // Without this, two empty images would also count as equal widths.
    EXPECT_GT(width(near_square), 0);
}

}  // namespace
}  // namespace host
