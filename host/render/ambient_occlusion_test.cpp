#include "host/render/ambient_occlusion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/render/rasterizer.h"
#include "host/render/triangle_bvh.h"
#include "host/render/vector_math.h"

namespace host {
namespace {

// An axis-aligned box from `low` to `high`, each face a grid of n × n squares with its own
// vertices and normal, added to `mesh`.
void add_box(triangle_mesh& mesh, vec3 low, vec3 high, int n = 8) {
    const vec3 centre = (low + high) * 0.5f, half = (high - low) * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            vec3 normal{0, 0, 0}, a{0, 0, 0}, b{0, 0, 0};
            (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = side;
            (axis == 0 ? a.y : axis == 1 ? a.z : a.x) = axis == 0 ? half.y : axis == 1 ? half.z : half.x;
            (axis == 0 ? b.z : axis == 1 ? b.x : b.y) = axis == 0 ? half.z : axis == 1 ? half.x : half.y;
            const vec3 face = centre + vec3{normal.x * half.x, normal.y * half.y, normal.z * half.z};
            const std::uint32_t base = std::uint32_t(mesh.positions.size());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    mesh.positions.push_back(face + a * (2.0f * j / n - 1) + b * (2.0f * i / n - 1));
                    mesh.normals.push_back(normal);
                    mesh.colours.push_back({0.8f, 0.8f, 0.8f});
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const std::uint32_t p = base + std::uint32_t(i * (n + 1) + j), q = p + 1, r = p + n + 1, s = r + 1;
                    mesh.triangles.push_back({p, q, s});
                    mesh.triangles.push_back({p, s, r});
                }
        }
}

TEST(triangle_bvh, finds_what_testing_every_triangle_finds) {
    std::uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0f * 2 - 1; };
    std::vector<vec3> positions;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::uint32_t t = 0; t < 500; ++t) {
        const vec3 c{next() * 4, next() * 4, next() * 4};
        for (int k = 0; k < 3; ++k) positions.push_back(c + vec3{next(), next(), next()} * 0.4f);
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    triangles.push_back({0, 1, 7000});  // out of range: left out
    const triangle_bvh bvh = build_bvh(positions, triangles);
    const triangle_bvh everything_in_one{{{{-9, -9, -9}, {9, 9, 9}, 0, std::uint32_t(bvh.triangles.size())}},
                                         bvh.triangles, bvh.corners, bvh.sources};
    ASSERT_EQ(bvh.sources.size(), 500u);
    int hits = 0;
    for (int ray = 0; ray < 2000; ++ray) {
        const vec3 origin{next() * 5, next() * 5, next() * 5}, direction = unit(vec3{next(), next(), next()});
        const float reach = 1 + 6 * (next() + 1);
        const bool hit = ray_hits(bvh, origin, direction, 0, reach);
        EXPECT_EQ(hit, ray_hits(everything_in_one, origin, direction, 0, reach)) << ray;
        hits += hit;
        // The nearest hit, and where it is on its triangle of the mesh.
        ray_hit nearest{}, tested{};
        ASSERT_EQ(nearest_hit(bvh, origin, direction, 0, reach, nearest), hit) << ray;
        ASSERT_EQ(nearest_hit(everything_in_one, origin, direction, 0, reach, tested), hit) << ray;
        if (!hit) continue;
        EXPECT_EQ(nearest.index, tested.index) << ray;
        EXPECT_FLOAT_EQ(nearest.distance, tested.distance) << ray;
        const auto& c = bvh.corners[nearest.index];
        EXPECT_EQ(triangles[bvh.sources[nearest.index]], c) << ray;
        const vec3 at = positions[c[0]] * (1 - nearest.u - nearest.v) + positions[c[1]] * nearest.u + positions[c[2]] * nearest.v;
        EXPECT_LT(length(at - (origin + direction * nearest.distance)), 1e-4f) << ray;
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 1900);
}

TEST(ambient_occlusion, a_lone_box_is_open_everywhere_and_two_touching_darken_at_their_joint) {
    triangle_mesh lone;
    add_box(lone, {-1, 0, -1}, {0, 1, 0});
    EXPECT_GT(add_ambient_occlusion(lone, {}, 2), 0u);
    ASSERT_EQ(lone.occlusion.size(), lone.positions.size());
    for (float open : lone.occlusion) EXPECT_EQ(open, 1.0f);

    triangle_mesh pair = lone;
    add_box(pair, {0, 0, -1}, {1, 2, 0});  // a taller box against the first one's +X face
    add_ambient_occlusion(pair, {}, 2);
    // The first box's top, at its edge by the joint and at its far edge.
    float at_joint = 1, far_side = 0;
    for (std::size_t v = 0; v < lone.positions.size(); ++v) {
        const vec3 p = pair.positions[v];
        if (p.y == 1 && pair.normals[v].y == 1 && p.z == -0.5f) {
            if (p.x == -0.125f) at_joint = pair.occlusion[v];
            if (p.x == -1) far_side = pair.occlusion[v];
        }
    }
    EXPECT_LT(at_joint, 0.9f);
    EXPECT_EQ(far_side, 1.0f);
}

TEST(ambient_occlusion, keeps_to_its_budget_in_rays) {
    triangle_mesh box;
    add_box(box, {0, 0, 0}, {1, 1, 1}, 4);  // 150 vertices
    occlusion_budget budget;
    budget.rays = 1500;
    budget.most_per_vertex = 32;
    EXPECT_EQ(add_ambient_occlusion(box, budget, 1), 1500u);  // 10 a vertex
    budget.rays = 500;  // 3 a vertex, fewer than the fewest: none, and the mesh stays open
    EXPECT_EQ(add_ambient_occlusion(box, budget, 1), 0u);
    ASSERT_EQ(box.occlusion.size(), box.positions.size());
    for (float open : box.occlusion) EXPECT_EQ(open, 1.0f);
}

float luma(const host_pixel& p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

// Seen from the front and above, lit from behind (the studio lights what is seen): the
// occlusion changes nothing on a box alone, and darkens the top of a box beside its joint
// with a taller neighbour, but not its far edge.
TEST(ambient_occlusion, two_boxes_touching_show_contact_darkening_in_the_picture) {
    auto lone = std::make_shared<triangle_mesh>(), pair = std::make_shared<triangle_mesh>();
    add_box(*lone, {-1, 0, -0.5f}, {0, 0.6f, 0.5f});
    *pair = *lone;
    add_box(*pair, {0, 0, -0.5f}, {0.6f, 1.4f, 0.5f});  // against its +X face
    render_settings settings;
    settings.threads = 2;
    settings.shadows = false;
    const camera_view camera{{-0.5f, 3, 3}, {-0.5f, 0.6f, 0}, {0, 1, 0}, 50, perspective_mode};
    auto picture = [&](const std::shared_ptr<triangle_mesh>& mesh) {
        image_buffer image(96, 96, settings.background);
        render_meshes({{mesh, identity()}}, camera, {0, 0.2f, -1}, settings, image, 0, 96);
        return image;
    };
    auto darkening = [&](const std::shared_ptr<triangle_mesh>& mesh, int x, int y) {
        mesh->occlusion.clear();
        const float open = luma(picture(mesh).at(x, y));
        add_ambient_occlusion(*mesh, {}, 2);
        return luma(picture(mesh).at(x, y)) / open;
    };
    // The box's top spans the middle row from its far edge (x about 20) to the joint (about 74).
    EXPECT_NEAR(darkening(lone, 72, 48), 1, 1e-4);
    EXPECT_LT(darkening(pair, 72, 48), 0.85f);
    EXPECT_NEAR(darkening(pair, 22, 48), 1, 0.02f);
}

}  // namespace
}  // namespace host
