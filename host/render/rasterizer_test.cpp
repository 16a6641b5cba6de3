#include "host/render/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "host/render/srgb.h"
#include "host/render/studio_environment.h"
#include "host/render/triangle_raster.h"
#include "host/render/vector_math.h"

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
    settings.environment = 0;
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

TEST(rasterizer, diffuse_follows_the_angle_to_the_light_plus_the_studio) {
    auto mesh = square(3, 0, {1, 1, 1});
    render_settings settings = plain();
    settings.environment = 0.5f;
    settings.diffuse = 0.8f;
    // A matte surface facing the horizon gathers the studio's light there.
    const float studio = 0.5f * studio_irradiance({0, 0, 1}).x;
    EXPECT_GT(studio, 0.05f);
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 0, 1}, settings).at(32, 24).r, studio + 0.8f, 1e-5);
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 1, 1}, settings).at(32, 24).r, studio + 0.8f * std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(render({{mesh, identity()}}, front, {0, 0, -1}, settings).at(32, 24).r, studio, 1e-5);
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
    auto mesh = square(1.07f, 0, {1, 1, 1});  // edges between pixel boundaries
    render_settings settings = plain();
    settings.supersampling = 4;
    image_buffer image = render({{mesh, identity()}}, front, {0, 0, 1}, settings);
    int partial = 0;
    for (const host_pixel& p : image.pixels) partial += p.r > 0.3f && p.r < 0.9f;
    EXPECT_GT(partial, 10);
}

// How far the coverage of an edge strays from a straight line: the white rows (or columns) of
// each column (or row) across the edge, summed, less the line fitted to those sums; the most.
float stair_steps(const image_buffer& image, bool across_columns, int along_begin, int along_end, int depth_begin,
                  int depth_end) {
    std::vector<double> sums;
    for (int a = along_begin; a < along_end; ++a) {
        double sum = 0;
        for (int d = depth_begin; d < depth_end; ++d) sum += across_columns ? image.at(a, d).r : image.at(d, a).r;
        sums.push_back(sum);
    }
    const double n = double(sums.size());
    double mean_x = 0, mean_y = 0, sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) mean_x += double(i) / n, mean_y += sums[i] / n;
    for (std::size_t i = 0; i < sums.size(); ++i) sxy += (double(i) - mean_x) * (sums[i] - mean_y), sxx += (double(i) - mean_x) * (double(i) - mean_x);
    const double slope = sxy / sxx;
    double worst = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) worst = std::max(worst, std::fabs(sums[i] - (mean_y + slope * (double(i) - mean_x))));
    return float(worst);
}

TEST(rasterizer, nearly_level_and_upright_edges_show_no_stair_steps_at_320_by_240) {
    // A white square turned by 2°: its top edge nearly level, its left edge nearly upright.
    auto mesh = square(1.5f, 0, {1, 1, 1});
    const float a = 2 * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    mat4 turned = identity();
    turned.m[0][0] = c, turned.m[0][1] = s, turned.m[1][0] = -s, turned.m[1][1] = c;
    render_settings settings = plain();
    settings.supersampling = 2;
    settings.background = {0, 0, 0};
    const image_buffer image = render({{mesh, turned}}, front, {0, 0, 1}, settings, 320, 240);
    ASSERT_EQ(image.at(160, 120).r, 1.0f);
    // Each step of an edge's coverage is a quarter of a pixel or less, not half of one.
    // The square spans about 108 to 212 across and 68 to 172 down.
    EXPECT_LT(stair_steps(image, true, 118, 202, 40, 100), 0.15f);  // the top edge
    EXPECT_LT(stair_steps(image, false, 78, 162, 80, 140), 0.15f);  // the left edge
}

TEST(rasterizer, a_red_board_shows_through_a_pane_of_thin_glass) {
    auto board = square(1, 0, {1, 0, 0});
    auto pane = square(1.5f, 1, {1, 1, 1});  // nearer the camera
    pane->materials.resize(1);
    material& glass = pane->materials[0];
    glass.metallic_roughness = true;
    glass.metallic = 0;
    glass.roughness = 0.1f;
    glass.transmission = 1;
    glass.alpha_blend = true;  // as the model reader marks thin glass
    render_settings settings = plain();
    settings.environment = 1;
    // The key light from above, so that its highlight on the pane is not where the board is seen.
    const vec3 light = unit({0, 1, 1});
    const image_buffer bare = render({{board, identity()}}, front, light, settings);
    const image_buffer behind_glass = render({{board, identity()}, {pane, identity()}}, front, light, settings);
    const host_pixel b = bare.at(32, 24), g = behind_glass.at(32, 24);
    // The board's red, a little less of it, with the glass's reflection over it.
    EXPECT_GT(g.r, 0.8f * b.r);
    EXPECT_LT(g.r, b.r + 0.1f);
    EXPECT_GT(g.r, 4 * g.g);
}

TEST(rasterizer, threads_give_the_same_image) {
    auto mesh = square(2, 0, {0.3f, 0.6f, 0.9f});
    image_buffer one = render({{mesh, identity()}}, front, {0, 1, 1}, plain(1), 100, 77);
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
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {0, 0, 1}, {0, 1, 99}};
    image_buffer image = render({{mesh, identity()}}, front, {0, 1, 0}, plain());
    EXPECT_GT(image.at(32, 47).r, 0.9f);  // the floor just below the eye
    EXPECT_LT(image.at(32, 2).r, 0.5f);   // above the horizon: background
}

TEST(rasterizer, parallel_projection_keeps_size_with_depth) {
    camera_view parallel = front;
    parallel.mode = parallel_mode;
    auto near_square = square(1, 4, {1, 1, 1});
    auto far_square = square(1, -20, {1, 1, 1});
    auto width = [&](std::shared_ptr<triangle_mesh> mesh) {
        image_buffer image = render({{mesh, identity()}}, parallel, {0, 0, 1}, plain());
        int count = 0;
        for (int x = 0; x < image.width; ++x) count += image.at(x, 24).r > 0.5f;
        return count;
    };
    EXPECT_EQ(width(near_square), width(far_square));
    EXPECT_GT(width(near_square), 0);
}

// A floor y = 0 from x, z = −size to size, facing up, its texture coordinates running over
// `repeats` copies of the texture along each side.
std::shared_ptr<triangle_mesh> floor_of(float size, float repeats, std::shared_ptr<const texture> t) {
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->positions = {{-size, 0, size}, {size, 0, size}, {size, 0, -size}, {-size, 0, -size}};
    mesh->normals.assign(4, {0, 1, 0});
    mesh->texture_coordinates = {{0, 0}, {repeats, 0}, {repeats, repeats}, {0, repeats}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh->materials.resize(1);
    mesh->materials[0].base_texture = std::move(t);
    return mesh;
}

std::shared_ptr<const texture> texture_of(int side, std::function<std::uint8_t(int, int)> grey) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t g = grey(x, y);
            rgba.insert(rgba.end(), {g, g, g, 255});
        }
    return std::make_shared<const texture>(make_texture(side, side, rgba.data()));
}

TEST(rasterizer, a_fine_checker_at_a_grazing_angle_averages_to_its_mean_grey) {
    // Black and white texels, one texel a square; 64 copies across a floor seen nearly edge-on.
    auto checker = floor_of(20, 64, texture_of(64, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }));
    // The same floor in the checker's mean in linear light, a uniform grey.
    float mean = (srgb8_to_linear(0) + srgb8_to_linear(255)) / 2;
    auto grey = floor_of(20, 64, texture_of(1, [&](int, int) { return linear_to_srgb8(mean); }));
    camera_view low{{0, 0.6f, 12}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    render_settings settings;
    settings.shadows = false;
    image_buffer a = render({{checker, identity()}}, low, {0, 1, 0}, settings, 96, 64);
    image_buffer b = render({{grey, identity()}}, low, {0, 1, 0}, settings, 96, 64);
    // Below the horizon, on the floor: every pixel within a few percent of the grey, none
    // flickering to black or white.
    int compared = 0;
    for (int y = 34; y < 64; ++y)
        for (int x = 8; x < 88; ++x) {
            ASSERT_NEAR(a.at(x, y).r, b.at(x, y).r, 0.06f * b.at(x, y).r + 0.004f) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 2000);
}

TEST(rasterizer, stripes_on_a_floor_seen_at_75_degrees_stay_apart) {
    // Stripes two texels wide running away from the viewer: each pixel's footprint on the
    // floor is a few times longer than wide, and a filter as wide as it is long greys them out.
    auto stripes = floor_of(1, 1, texture_of(64, [](int x, int) { return (x / 2) % 2 ? 255 : 0; }));
    const float from_normal = 75 * 3.14159265f / 180;
    camera_view slant{{0, 6 * std::cos(from_normal), 6 * std::sin(from_normal)}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    render_settings settings;
    settings.shadows = false;
    const image_buffer image = render({{stripes, identity()}}, slant, {0, 1, 0}, settings, 128, 96);
    // Across the floor's middle row: the stripes' contrast.
    float darkest = INFINITY, brightest = 0;
    for (int x = 48; x < 80; ++x) darkest = std::min(darkest, image.at(x, 48).r), brightest = std::max(brightest, image.at(x, 48).r);
    const float contrast = (brightest - darkest) / (brightest + darkest);
    EXPECT_GT(contrast, 0.8f) << darkest << " " << brightest;
}

TEST(rasterizer, a_mid_grey_texture_lit_head_on_gives_its_srgb_value) {
    // sRGB 128 → linear 0.2158; lit by the key light head-on plus the studio at the horizon.
    auto quad = square(3, 0, {1, 1, 1});
    quad->texture_coordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad->materials.resize(1);
    quad->materials[0].base_texture = texture_of(4, [](int, int) { return 128; });
    render_settings settings;
    image_buffer image = render({{quad, identity()}}, front, {0, 0, 1}, settings);
    const vec3 studio = studio_irradiance({0, 0, 1}) * settings.environment;
    std::vector<std::uint8_t> bytes = to_rgb8(image);
    std::size_t centre = (24 * 64 + 32) * 3;
    for (int c = 0; c < 3; ++c) {
        double linear = std::pow((128 / 255.0 + 0.055) / 1.055, 2.4) * (settings.diffuse + (&studio.x)[c]);
        double encoded = 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        EXPECT_NEAR(bytes[centre + c], encoded * 255, 1.0) << c;
    }
}

std::shared_ptr<triangle_mesh> sphere(vec3 colour, int rows = 24, int columns = 48) {
    auto mesh = std::make_shared<triangle_mesh>();
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            float phi = 3.14159265f * i / rows, theta = 2 * 3.14159265f * j / columns;
            vec3 p{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            mesh->positions.push_back(p);
            mesh->normals.push_back(p);
            mesh->colours.push_back(colour);
        }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            std::uint32_t a = i * (columns + 1) + j, b = a + 1, c = a + columns + 1, d = c + 1;
            mesh->triangles.push_back({a, b, d});
            mesh->triangles.push_back({a, d, c});
        }
    return mesh;
}

TEST(rasterizer, the_side_away_from_the_key_light_keeps_its_hue) {
    // A red sphere lit from behind: its near side gets only the studio's light.
    auto ball = sphere({0.8f, 0.05f, 0.05f});
    std::vector<std::uint8_t> bytes = to_rgb8(render({{ball, identity()}}, front, {0, 0.3f, -1}, render_settings{}));
    std::size_t centre = (24 * 64 + 32) * 3;
    int r = bytes[centre], g = bytes[centre + 1], b = bytes[centre + 2];
    EXPECT_GT(r, 90) << "near black";
    EXPECT_GT(r, 2 * g) << "greyed";
    EXPECT_GT(r, 2 * b) << "greyed";
    // And the form shows: the upper half, facing the sky, is brighter than the lower.
    std::size_t above = (20 * 64 + 32) * 3, below = (28 * 64 + 32) * 3;  // the sphere spans rows 17 to 31
    EXPECT_GT(bytes[above], bytes[below] + 8);
}

// A red sphere lit from the side: its unlit half is lit by the studio alone, which is brighter
// above than below, so it shows its roundness there and not a flat cut-out, in its own hue.
TEST(rasterizer, the_unlit_half_of_a_sphere_shows_its_form_in_its_hue) {
    auto ball = sphere({0.8f, 0.05f, 0.05f}, 48, 96);
    const camera_view near{{0, 0, 4}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    std::vector<std::uint8_t> bytes = to_rgb8(render({{ball, identity()}}, near, {1, 0, 0}, render_settings{}, 96, 96));
    // The sphere spans about x, y 26..70; its unlit half is x < 48. Pixels well inside it.
    int low = 255, high = 0;
    for (int y = 30; y < 66; ++y)
        for (int x = 26; x < 46; ++x) {
            const float dx = x + 0.5f - 48, dy = y + 0.5f - 48;
            if (dx * dx + dy * dy > 18 * 18) continue;
            const std::uint8_t* p = &bytes[(std::size_t(y) * 96 + x) * 3];
            const int luma = int(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
            low = std::min(low, luma), high = std::max(high, luma);
            EXPECT_GT(p[0], 2 * p[1]) << x << "," << y << " greyed";
            EXPECT_GT(p[0], 2 * p[2]) << x << "," << y << " greyed";
        }
    EXPECT_GE(high - low, 6) << low << " to " << high;
}

// A 1 × 1 × 1 box standing on a floor at the origin; the light low from +X.
struct box_on_floor {
    std::shared_ptr<triangle_mesh> floor = floor_of(4, 1, nullptr);
    std::shared_ptr<triangle_mesh> box = std::make_shared<triangle_mesh>();
    box_on_floor() {
        floor->materials.clear();
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f}) {
                vec3 n{0, 0, 0}, a{0, 0, 0}, b{0, 0, 0};
                (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side;
                (axis == 0 ? a.y : axis == 1 ? a.z : a.x) = 0.5f;
                (axis == 0 ? b.z : axis == 1 ? b.x : b.y) = 0.5f;
                vec3 c = vec3{0, 0.5f, 0} + n * 0.5f;
                std::uint32_t base = std::uint32_t(box->positions.size());
                for (vec3 p : {c - a - b, c + a - b, c + a + b, c - a + b}) {
                    box->positions.push_back(p);
                    box->normals.push_back(n);
                    box->colours.push_back({1, 1, 1});
                }
                box->triangles.push_back({base, base + 1, base + 2});
                box->triangles.push_back({base, base + 2, base + 3});
            }
    }
};

TEST(rasterizer, a_box_on_a_floor_shadows_the_floor_behind_it_as_seen_from_the_light) {
    box_on_floor scene;
    const vec3 light{1, 0.8f, 0};
    camera_view above{{0, 12, 0.01f}, {0, 0, 0}, {0, 0, -1}, 35, perspective_mode};
    render_settings settings;
    settings.supersampling = 1;
    auto view = [&](bool shadows) {
        settings.shadows = shadows;
        return render({{scene.floor, identity()}, {scene.box, identity()}}, above, light, settings, 96, 96);
    };
    image_buffer lit = view(false), shadowed = view(true);
    // Seen from above, x grows to the right: the floor at x = −1.2 lies behind the box from
    // the light (whose rays fall 0.8 per 1 across, so the shadow reaches x = −1.25), x = +1.2
    // before it, and z = ±1.2 beside it.
    auto pixel = [](float x, float z) { return std::pair<int, int>{48 + int(std::lround(x * 14)), 48 + int(std::lround(z * 14))}; };
    auto [bx, by] = pixel(-1.0f, 0);
    EXPECT_LT(shadowed.at(bx, by).r, 0.6f * lit.at(bx, by).r) << "no shadow behind the box";
    // The shadow meets the box: no gap between the box and its shadow (peter-panning).
    auto [nx, ny] = pixel(-0.6f, 0);
    EXPECT_LT(shadowed.at(nx, ny).r, 0.6f * lit.at(nx, ny).r) << "the shadow leaves the box";
    // The floor in the light and beside the box, and the box's lit top, are as bright as
    // without shadows: no acne.
    for (auto [x, z] : {std::pair<float, float>{1.5f, 0}, {0, 1.5f}, {0, -1.5f}, {2.5f, 2.5f}, {0.0f, 0.0f}}) {
        auto [px, py] = pixel(x, z);
        EXPECT_NEAR(shadowed.at(px, py).r, lit.at(px, py).r, 0.01f * lit.at(px, py).r) << x << "," << z;
    }
}

TEST(rasterizer, threads_give_the_same_image_with_shadows_and_textures) {
    box_on_floor scene;
    scene.floor = floor_of(4, 8, texture_of(16, [](int x, int y) { return std::uint8_t((x * 16 + y * 7) % 256); }));
    camera_view oblique{{5, 4, 6}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    render_settings settings;
    settings.threads = 1;
    image_buffer one = render({{scene.floor, identity()}, {scene.box, identity()}}, oblique, {1, 2, 0.5f}, settings, 80, 60);
    settings.threads = 5;
    image_buffer many = render({{scene.floor, identity()}, {scene.box, identity()}}, oblique, {1, 2, 0.5f}, settings, 80, 60);
    for (std::size_t i = 0; i < one.pixels.size(); ++i) ASSERT_EQ(one.pixels[i].g, many.pixels[i].g) << i;
}

TEST(rasterizer, the_shadow_follows_the_scene_and_the_light_from_one_frame_to_the_next) {
    // The shadow map is kept from frame to frame on one thread: each frame of a sequence on
    // this thread must equal the same frame drawn afresh on a thread of its own.
    box_on_floor scene;
    camera_view oblique{{5, 4, 6}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    camera_view other{{-6, 3, 4}, {0, 0, 0}, {0, 1, 0}, 35, perspective_mode};
    mat4 moved = identity();
    moved.m[3][0] = 1.5f;
    const auto taller = std::make_shared<triangle_mesh>(*scene.box);
    for (vec3& p : taller->positions) p.y *= 2;
    struct frame {
        std::vector<placed_mesh> meshes;
        camera_view camera;
        vec3 light;
    };
    const std::vector<frame> sequence = {
        {{{scene.floor, identity()}, {scene.box, identity()}}, oblique, {1, 0.8f, 0}},
        {{{scene.floor, identity()}, {scene.box, identity()}}, other, {1, 0.8f, 0}},   // the camera moves
        {{{scene.floor, identity()}, {scene.box, moved}}, other, {1, 0.8f, 0}},        // the box moves
        {{{scene.floor, identity()}, {scene.box, moved}}, other, {-1, 0.8f, 0.3f}},    // the light turns
        {{{scene.floor, identity()}, {taller, moved}}, other, {-1, 0.8f, 0.3f}},       // another box
        {{{scene.floor, identity()}}, other, {-1, 0.8f, 0.3f}},                         // the box goes
    };
    render_settings settings;
    settings.threads = 3;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const frame& f = sequence[i];
        image_buffer kept = render(f.meshes, f.camera, f.light, settings, 80, 60);
        image_buffer fresh;
        std::thread([&] { fresh = render(f.meshes, f.camera, f.light, settings, 80, 60); }).join();
        for (std::size_t p = 0; p < kept.pixels.size(); ++p) ASSERT_EQ(kept.pixels[p].r, fresh.pixels[p].r) << i << ": " << p;
    }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Two triangles sharing an edge, in many placements: every sample centre of the quad they make
// is covered exactly once, so that no line of gaps (nor of doubles) runs along the edge.
TEST(rasterizer, triangles_sharing_an_edge_cover_each_sample_once) {
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0f; };
    constexpr int side = 1024;  // as large as an HD frame's raster, where rounding bites
    std::vector<int> hits(std::size_t(side) * side);
    int seams = 0;
    for (int round = 0; round < 300; ++round) {
        // A convex quad a b c d split along a–c, either winding, anywhere on the raster.
        const float r = 3 + (round % 3 == 0 ? 300 : 30) * next();
        const float cx = r + (side - 2 * r) * next(), cy = r + (side - 2 * r) * next(), turn = 6.2832f * next();
        float qx[4], qy[4];
        for (int k = 0; k < 4; ++k) {
            const float a = turn + k * 1.5708f + 0.4f * (next() - 0.5f);
            qx[k] = cx + r * std::cos(a), qy[k] = cy + r * std::sin(a);
        }
        const bool flip = round % 2;
        const float x1[3] = {qx[0], qx[1], qx[2]}, y1[3] = {qy[0], qy[1], qy[2]};
        const float x2[3] = {qx[0], flip ? qx[3] : qx[2], flip ? qx[2] : qx[3]};
        const float y2[3] = {qy[0], flip ? qy[3] : qy[2], flip ? qy[2] : qy[3]};
        std::fill(hits.begin(), hits.end(), 0);
        auto count = [&](int x, int y, const float*) { ++hits[std::size_t(y) * side + x]; };
        rasterize_triangle(x1, y1, side, 0, side, count);
        rasterize_triangle(x2, y2, side, 0, side, count);
        const int x0 = int(cx - r) - 1, x9 = int(cx + r) + 1, y0 = int(cy - r) - 1, y9 = int(cy + r) + 1;
        for (int y = std::max(0, y0); y <= std::min(side - 1, y9); ++y)
            for (int x = std::max(0, x0); x <= std::min(side - 1, x9); ++x) {
                // Samples strictly inside the quad, not on its rim, in double precision.
                const double sx = x + 0.5, sy = y + 0.5;
                bool inside = true;
                for (int k = 0; k < 4; ++k) {
                    const int n = (k + 1) % 4;
                    const double edge = (double(qx[n]) - qx[k]) * (sy - qy[k]) - (double(qy[n]) - qy[k]) * (sx - qx[k]);
                    inside = inside && edge > 1e-2;
                }
                if (inside && hits[std::size_t(y) * side + x] != 1) ++seams;
            }
    }
    EXPECT_EQ(seams, 0);
}

}  // namespace
}  // namespace host
