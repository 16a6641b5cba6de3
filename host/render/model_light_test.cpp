#include "host/render/model_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/render/ambient_occlusion.h"
#include "host/render/camera_projection.h"
#include "host/render/lighting_refinement.h"
#include "host/render/rasterizer.h"
#include "host/render/vector_math.h"

namespace host {
namespace {

// A floor of two triangles, 6 across at height 0, in `floor_colour`, and a ball of radius 1
// resting on its middle, made of `ball`; refined and occluded as a capture makes a model.
std::shared_ptr<triangle_mesh> ball_on_floor(const material& ball, vec3 ball_colour, vec3 floor_colour, bool refined = true,
                                             int threads = 2) {
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->materials = {material{}, ball};
    mesh->positions = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
    mesh->normals.assign(4, {0, 1, 0});
    mesh->colours.assign(4, floor_colour);
    mesh->triangles = {{0, 2, 1}, {0, 3, 2}};
    mesh->triangle_materials = {0, 0};
    constexpr int rings = 24, segments = 48;
    const std::uint32_t first = 4;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float theta = 3.14159265f * float(i) / rings, phi = 6.2831853f * float(j) / segments;
            const vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            mesh->positions.push_back(vec3{0, 1, 0} + n);
            mesh->normals.push_back(n);
            mesh->colours.push_back(ball_colour);
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t a = first + std::uint32_t(i * (segments + 1) + j), b = a + 1, c = a + segments + 1, d = c + 1;
            mesh->triangles.push_back({a, b, d});
            mesh->triangles.push_back({a, d, c});
            mesh->triangle_materials.push_back(1);
            mesh->triangle_materials.push_back(1);
        }
    if (refined) refine_for_lighting(*mesh);
    add_ambient_occlusion(*mesh, {}, threads);
    return mesh;
}

const camera_view side{{0, 1.2f, 7}, {0, 0.5f, 0}, {0, 1, 0}, 35, perspective_mode};
const vec3 from_above{0.3f, 1, 0.2f};
constexpr int width = 160, height = 120;

image_buffer render(const std::shared_ptr<triangle_mesh>& mesh, bool model_light, vec3 light = from_above, float key = 0.85f) {
    render_settings settings;
    settings.model_light = model_light;
    settings.diffuse = key;
    settings.threads = 2;
    image_buffer image(width, height, settings.background);
    render_meshes({{mesh, identity()}}, side, light, settings, image, 0, height);
    return image;
}

// The picture's colour where a point of the world is seen.
vec3 seen_at(const image_buffer& image, vec3 world) {
    const screen_point s = to_screen(look_at(side).to_view(world), init_projection(side, width, height));
    const host_pixel p = image.at(int(s.x), int(s.y));
    return {p.r, p.g, p.b};
}

float luma(vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

material glossy_red() {
    material m;
    m.metallic_roughness = true;
    m.metallic = 0, m.roughness = 0.3f;
    return m;
}

TEST(model_light, the_floor_lights_a_balls_underside_brighter_than_the_shadow_under_it) {
    const auto mesh = ball_on_floor(glossy_red(), {0.8f, 0.05f, 0.05f}, {0.85f, 0.85f, 0.85f});
    const vec3 underside{0, 0.2f, 0.6f}, floor_shadow{0, 0, 0.5f};
    const image_buffer lit = render(mesh, true), unlit = render(mesh, false);
    auto brightest = [](vec3 c) { return std::max({c.x, c.y, c.z}); };
    EXPECT_GT(brightest(seen_at(lit, underside)), brightest(seen_at(lit, floor_shadow)))
        << brightest(seen_at(unlit, underside)) << " unlit";
    EXPECT_GT(luma(seen_at(lit, underside)), 1.5f * luma(seen_at(unlit, underside)));
    // The light the floor sends up is white: the red underside gains red most.
    const vec3 gain = seen_at(lit, underside) - seen_at(unlit, underside);
    EXPECT_GT(gain.x, 2 * gain.y);
    // And the red ball lights the floor under it red.
    const vec3 floor_gain = seen_at(lit, floor_shadow) - seen_at(unlit, floor_shadow);
    EXPECT_GT(floor_gain.x, 1.5f * floor_gain.y);
}

TEST(model_light, a_chrome_balls_lower_half_mirrors_the_floors_colour) {
    material chrome;
    chrome.metallic_roughness = true;
    chrome.metallic = 1, chrome.roughness = 0.05f;
    const auto mesh = ball_on_floor(chrome, {0.95f, 0.95f, 0.95f}, {0.2f, 0.8f, 0.2f});
    const vec3 lower_half{0, 0.4f, 0.8f};
    const vec3 mirrored = seen_at(render(mesh, true), lower_half), studio_only = seen_at(render(mesh, false), lower_half);
    EXPECT_GT(mirrored.y, 2 * mirrored.x);      // the green floor
    EXPECT_LT(studio_only.y, 1.2f * studio_only.x);  // the studio's warm grey floor
    EXPECT_GT(luma(mirrored), luma(studio_only));
}

TEST(model_light, a_ball_casts_a_soft_contact_shadow_on_a_floor_of_two_triangles) {
    const vec3 beside{0, 0, 1.15f}, far_off{0, 0, 2.7f};
    for (bool refined : {true, false}) {
        const auto mesh = ball_on_floor(material{}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f}, refined);
        const image_buffer image = render(mesh, false, from_above, 0);  // the studio's light alone
        const float near = luma(seen_at(image, beside)), far = luma(seen_at(image, far_off));
        if (refined)
            EXPECT_LT(near, 0.85f * far);
        else  // the floor's light at its four corners only: no shade where the ball touches
            EXPECT_GT(near, 0.95f * far);
    }
}

TEST(model_light, is_the_same_whatever_the_threads) {
    const auto mesh = ball_on_floor(glossy_red(), {0.8f, 0.05f, 0.05f}, {0.85f, 0.85f, 0.85f}, true, 1);
    const auto again = ball_on_floor(glossy_red(), {0.8f, 0.05f, 0.05f}, {0.85f, 0.85f, 0.85f}, true, 3);
    ASSERT_EQ(mesh->occlusion_hits.size(), again->occlusion_hits.size());
    ASSERT_GT(mesh->occlusion_hits.size(), 0u);
    for (std::size_t h = 0; h < mesh->occlusion_hits.size(); ++h) {
        ASSERT_EQ(mesh->occlusion_hits[h].triangle, again->occlusion_hits[h].triangle) << h;
        ASSERT_EQ(mesh->occlusion_hits[h].u, again->occlusion_hits[h].u) << h;
        ASSERT_EQ(mesh->occlusion_hits[h].v, again->occlusion_hits[h].v) << h;
    }
    const render_settings settings;
    const model_light one = make_model_light(*mesh, identity(), from_above, settings, {}, 1);
    const model_light three = make_model_light(*again, identity(), from_above, settings, {}, 3);
    ASSERT_EQ(one.bounce.size(), mesh->positions.size());
    EXPECT_EQ(one.rays, mesh->positions.size());  // the key light's; the bounce takes the occlusion's hits
    for (std::size_t v = 0; v < one.bounce.size(); ++v) {
        ASSERT_EQ(one.bounce[v].x, three.bounce[v].x) << v;
        ASSERT_EQ(one.bounce[v].y, three.bounce[v].y) << v;
        ASSERT_EQ(one.bounce[v].z, three.bounce[v].z) << v;
        ASSERT_EQ(one.light_visible[v], three.light_visible[v]) << v;
    }
}

TEST(model_light, casts_rays_of_its_own_for_a_mesh_without_occlusion_within_its_budget) {
    const auto mesh = ball_on_floor(material{}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f});
    const std::size_t n = mesh->positions.size();
    const model_light from_occlusion = make_model_light(*mesh, identity(), from_above, {}, {}, 2);
    mesh->occlusion_hits.clear();
    mesh->occlusion_hit_starts.clear();
    // Its own rays find the floor under the ball as the occlusion's did: the bounce there alike.
    const model_light own = make_model_light(*mesh, identity(), from_above, {}, {}, 2);
    std::size_t bottom = 0;  // the ball's lowest vertex but its pole, which touches the floor
    float lowest = 2;
    for (std::size_t v = 0; v < n; ++v)
        if (mesh->positions[v].y > 0.01f && mesh->positions[v].y < lowest) bottom = v, lowest = mesh->positions[v].y;
    EXPECT_GT(from_occlusion.bounce[bottom].x, 0.05f);
    EXPECT_NEAR(own.bounce[bottom].x, from_occlusion.bounce[bottom].x, 0.5f * from_occlusion.bounce[bottom].x);
    bounce_budget tight;
    tight.rays = n * 8;
    EXPECT_EQ(make_model_light(*mesh, identity(), from_above, {}, tight, 2).rays, n + n * 8);
    tight.rays = n * 3;  // fewer than the fewest per vertex: the key's visibility only
    const model_light none = make_model_light(*mesh, identity(), from_above, {}, tight, 2);
    EXPECT_EQ(none.rays, n);
    for (const vec3& b : none.bounce) ASSERT_EQ(b.x + b.y + b.z, 0.0f);
}

TEST(model_light, is_made_once_for_a_mesh_its_placement_and_the_light) {
    const auto mesh = ball_on_floor(material{}, {0.8f, 0.8f, 0.8f}, {0.8f, 0.8f, 0.8f});
    const render_settings settings;
    const auto first = light_of_model(mesh, identity(), from_above, settings);
    EXPECT_EQ(light_of_model(mesh, identity(), from_above, settings), first);
    EXPECT_NE(light_of_model(mesh, identity(), {0, 1, 0}, settings), first);
    mat4 moved = identity();
    moved.m[3][0] = 1;
    const auto elsewhere = light_of_model(mesh, moved, from_above, settings);
    EXPECT_NE(elsewhere, first);
    EXPECT_FLOAT_EQ(elsewhere->position[0].x, first->position[0].x + 1);
}

TEST(model_light, a_pixels_samples_on_one_part_share_their_reflections_rays) {
    material chrome;
    chrome.metallic_roughness = true;
    chrome.metallic = 1, chrome.roughness = 0.05f;
    const auto mesh = ball_on_floor(chrome, {0.95f, 0.95f, 0.95f}, {0.2f, 0.8f, 0.2f});
    const model_light light = make_model_light(*mesh, identity(), from_above, render_settings{});
    const std::vector<const model_light*> models{&light};
    const int part = 0, other_part = 0;
    // The floor beside the ball, looking at it: its rays meet the ball.
    const vec3 origin{2, 0, 0}, up{0, 1, 0}, towards_ball = unit(vec3{-1, 0.3f, 0});
    const float exponent = 50;  // a blurred lobe of five rays
    reflection_memo memo;
    const reflection_answer first = reflect_models(models, origin, up, towards_ball, exponent, 1, nullptr, &memo, &part);
    ASSERT_EQ(memo.count, 1);
    // What the memo holds is what it answers: marked, so that an answer from it shows.
    memo.kept[0].traced = {7, 7, 7};
    const vec3 beside = origin + vec3{0, 0, 0.5f * light.lift};
    const vec3 turned_a_little = unit(towards_ball + vec3{0, 0, 0.005f});
    struct case_of {
        vec3 origin, direction;
        const void* surface;
        bool shared;
    };
    const case_of cases[] = {
        {beside, turned_a_little, &part, true},
        {beside, turned_a_little, &other_part, false},        // another part
        {origin + vec3{0, 0, 0.5f}, towards_ball, &part, false},  // a point far off
        {beside, unit(vec3{-1, 0.3f, 0.4f}), &part, false},      // a lobe turned away
    };
    for (const case_of& c : cases) {
        reflection_memo kept = memo;
        const reflection_answer a = reflect_models(models, c.origin, up, c.direction, exponent, 1, nullptr, &kept, c.surface);
        EXPECT_EQ(a.traced.x == 7, c.shared) << a.traced.x;
        EXPECT_EQ(kept.count, c.shared ? 1 : 2);
        EXPECT_EQ(a.weight, first.weight);
    }
    // Without a memo, the same lobe casts its rays again and finds the same.
    const reflection_answer again = reflect_models(models, origin, up, towards_ball, exponent, 1);
    EXPECT_EQ(again.traced.x, first.traced.x);
    EXPECT_EQ(again.traced.y, first.traced.y);
}

TEST(model_light, a_solid_glass_ball_turns_the_floor_behind_it_upside_down) {
    // Thin glass shows what lies straight behind the ball's upper half, above the floor; a ball
    // of solid glass is a lens, and its upper half shows the green floor it stands on.
    material glass;
    glass.metallic_roughness = true;
    glass.metallic = 0, glass.roughness = 0;
    glass.transmission = 1;
    glass.alpha_blend = true;
    const vec3 upper_half{0, 1.75f, 0.6f};
    const vec3 green{0.1f, 0.8f, 0.1f};
    const vec3 thin = seen_at(render(ball_on_floor(glass, {1, 1, 1}, green), true), upper_half);
    glass.thickness = 2;
    const auto solid_ball = ball_on_floor(glass, {1, 1, 1}, green);
    const vec3 solid = seen_at(render(solid_ball, true), upper_half);
    EXPECT_GT(solid.y, 2 * solid.x) << solid.x << " " << solid.y << " " << solid.z;
    EXPECT_LT(thin.y, 1.3f * thin.x) << thin.x << " " << thin.y << " " << thin.z;
    // Absorbed on its way through: the glass tints the floor it shows.
    glass.attenuation_colour = {1, 0.2f, 1}, glass.attenuation_distance = 1;
    const vec3 tinted = seen_at(render(ball_on_floor(glass, {1, 1, 1}, green), true), upper_half);
    EXPECT_LT(tinted.y, 0.5f * solid.y);
    // Without the light from the model, nothing to bend the ray against: the studio behind it.
    const vec3 unlit = seen_at(render(solid_ball, false), upper_half);
    EXPECT_LT(unlit.y, 1.3f * unlit.x);
}

TEST(model_light, a_normal_map_that_bends_the_mirror_image_below_the_surface_does_not_show_the_surface_itself) {
    // A chrome slab with a faint red glow of its own, seen at a grazing angle, its normal map
    // tilting every normal 5° away from the viewer: the mirrored eye ray then heads down into
    // the slab's own top, and the top would show itself, glow and all, in its mirror. The ray
    // is turned back above the surface: the studio is mirrored, and the glow shows once.
    material chrome;
    chrome.metallic_roughness = true;
    chrome.metallic = 1, chrome.roughness = 0.02f;
    chrome.emissive = {0.3f, 0, 0};
    const std::uint8_t bent[] = {128, 139, 254, 255};  // tangent space (0, sin 5°, cos 5°), +Y along v
    chrome.normal_texture.image = std::make_shared<const texture>(make_texture(1, 1, bent, texel_values::linear_data));
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->materials = {chrome, material{}};
    // The top at 0.1, its v running away from the viewer (−z); the underside at 0, facing down.
    mesh->positions = {{-2, 0.1f, 2}, {2, 0.1f, 2}, {2, 0.1f, -2}, {-2, 0.1f, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, {-2, 0, -2}};
    mesh->normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
    mesh->colours.assign(8, {0.95f, 0.95f, 0.95f});
    mesh->texture_coordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->triangles = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}};
    mesh->triangle_materials = {0, 0, 1, 1};
    const vec3 top = seen_at(render(mesh, true), {0, 0.1f, 0.5f});
    EXPECT_NEAR(top.x - top.y, 0.3f, 0.1f) << top.x << " " << top.y << " " << top.z;
}

}  // namespace
}  // namespace host
