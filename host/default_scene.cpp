#include "host/default_scene.h"

#include <cmath>

#include "host/render/srgb.h"
#include "host/render/vector_math.h"

namespace host {

namespace {

constexpr float pi = 3.14159265f;

// The scene's materials: a plastic with a soft highlight for the solids, a matte one for the
// slab, and the slab's top, a board of squares in two tones with a darker border.
enum scene_material : std::uint32_t { plastic, matte, board };
constexpr int board_squares = 6;

std::shared_ptr<const texture> board_texture() {
    constexpr int texels_per_square = 32, side = board_squares * texels_per_square;
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool light = (x / texels_per_square + y / texels_per_square) % 2 == 0;
            int inset_x = x % texels_per_square, inset_y = y % texels_per_square;
            bool border = inset_x < 2 || inset_y < 2 || inset_x >= texels_per_square - 2 || inset_y >= texels_per_square - 2;
            std::uint8_t* texel = &rgba[(std::size_t(y) * side + x) * 4];
            const std::uint8_t tone[3][3] = {{226, 214, 190}, {150, 110, 78}, {96, 74, 58}};
            const std::uint8_t* c = tone[border ? 2 : light ? 0 : 1];
            texel[0] = c[0], texel[1] = c[1], texel[2] = c[2], texel[3] = 255;
        }
    return std::make_shared<const texture>(make_texture(side, side, rgba.data()));
}

// The colours below were chosen as they look on screen: sRGB, turned into linear light here.
vec3 linear(vec3 srgb) { return {srgb_to_linear(srgb.x), srgb_to_linear(srgb.y), srgb_to_linear(srgb.z)}; }

// Appends a grid of (rows + 1) × (columns + 1) vertices from surface(u, v), u and v in 0..1
// (also its texture coordinates), with normals from normal(u, v) and colours from colour(u, v).
template <class Surface, class Normal, class Colour>
void add_grid(triangle_mesh& mesh, int rows, int columns, Surface surface, Normal normal, Colour colour,
              scene_material surface_material = plastic) {
    std::uint32_t base = std::uint32_t(mesh.positions.size());
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            float u = float(j) / columns, v = float(i) / rows;
            mesh.positions.push_back(surface(u, v));
            mesh.normals.push_back(normal(u, v));
            mesh.colours.push_back(linear(colour(u, v)));
            mesh.texture_coordinates.push_back({u, v});
        }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            std::uint32_t a = base + i * (columns + 1) + j, b = a + 1, c = a + columns + 1, d = c + 1;
            mesh.triangles.push_back({a, b, d});
            mesh.triangles.push_back({a, d, c});
            mesh.triangle_materials.insert(mesh.triangle_materials.end(), 2, surface_material);
        }
}

void add_box(triangle_mesh& mesh, vec3 centre, vec3 half, vec3 colour, scene_material sides = plastic,
             scene_material top = plastic, int squares = 1) {
    // Each face a grid along two axes (fine enough for the ambient occlusion to show where
    // others stand on it), its colour shaded by the face so edges show.
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float h[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            vec3 n = axes[axis] * side;
            vec3 a = axes[(axis + 1) % 3] * h[(axis + 1) % 3], b = axes[(axis + 2) % 3] * h[(axis + 2) % 3];
            vec3 face_centre = centre + n * h[axis];
            const bool own_top = axis == 1 && side > 0 && top != sides;  // untinted, to show its texture
            vec3 tint = own_top ? vec3{1, 1, 1} : colour * (0.85f + 0.05f * float(axis) + 0.05f * side);
            add_grid(mesh, squares, squares, [&](float u, float v) { return face_centre + a * (2 * u - 1) + b * (2 * v - 1) * side; },
                     [&](float, float) { return n; }, [&](float, float) { return tint; },
                     own_top ? top : sides);
        }
}

// Full saturation around the colour wheel, t from 0 to 1.
vec3 hue(float t) {
    float h = 6 * t;
    auto clamp01 = [](float x) { return x < 0 ? 0.0f : x > 1 ? 1.0f : x; };
    return {clamp01(std::fabs(h - 3) - 1), clamp01(2 - std::fabs(h - 2)), clamp01(2 - std::fabs(h - 4))};
}

// A sphere whose colour runs through the hues around its vertical axis.
void add_sphere(triangle_mesh& mesh, vec3 centre, float radius) {
    auto point = [](float u, float v) {
        float theta = 2 * pi * u, phi = pi * v;
        return vec3{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
    };
    add_grid(mesh, 24, 48, [&](float u, float v) { return centre + point(u, v) * radius; }, point,
             [](float u, float v) { return hue(u) * (0.6f + 0.4f * (1 - v)); });
}

void add_cone(triangle_mesh& mesh, vec3 base_centre, float radius, float height, vec3 colour) {
    float slope = radius / height;
    add_grid(mesh, 1, 32,
             [&](float u, float v) {
                 float theta = 2 * pi * u, r = radius * (1 - v);
                 return base_centre + vec3{r * std::cos(theta), height * v, r * std::sin(theta)};
             },
             [&](float u, float) { return unit(vec3{std::cos(2 * pi * u), slope, std::sin(2 * pi * u)}); },
             [&](float, float v) { return colour * (0.7f + 0.3f * v); });
    add_grid(mesh, 1, 32,
             [&](float u, float v) {
                 float theta = 2 * pi * u, r = radius * v;
                 return base_centre + vec3{r * std::cos(theta), 0, r * std::sin(theta)};
             },
             [](float, float) { return vec3{0, -1, 0}; }, [&](float, float) { return colour * 0.5f; });
}

void add_torus(triangle_mesh& mesh, vec3 centre, float ring, float tube, vec3 colour) {
    // Lying in a plane tilted about X, so it reads differently from every side.
    const float tilt = 0.6f;
    auto turn = [&](vec3 p) {
        return vec3{p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt), p.y * std::sin(tilt) + p.z * std::cos(tilt)};
    };
    add_grid(mesh, 16, 40,
             [&](float u, float v) {
                 float a = 2 * pi * u, b = 2 * pi * v;
                 return centre + turn({(ring + tube * std::cos(b)) * std::cos(a), tube * std::sin(b),
                                       (ring + tube * std::cos(b)) * std::sin(a)});
             },
             [&](float u, float v) {
                 float a = 2 * pi * u, b = 2 * pi * v;
                 return turn({std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)});
             },
             [&](float u, float) { return colour * (0.6f + 0.4f * std::fabs(std::cos(pi * u))); });
}

}  // namespace

std::shared_ptr<triangle_mesh> make_default_scene() {
    auto mesh = std::make_shared<triangle_mesh>();
    mesh->materials.resize(3);
    mesh->materials[plastic].specular = {0.25f, 0.25f, 0.25f};
    mesh->materials[plastic].shininess = 60;
    mesh->materials[board].base_texture = board_texture();
    mesh->materials[board].specular = {0.08f, 0.08f, 0.08f};
    mesh->materials[board].shininess = 20;
    // The slab, its top a board whose texture is untinted.
    add_box(*mesh, {0, -1.1f, 0}, {2.2f, 0.1f, 1.6f}, {0.55f, 0.5f, 0.45f}, matte, board, 24);
    // Its underside runs through the hues from left to right and darkens towards the back, so
    // the views from below differ too.
    add_grid(*mesh, 4, 12, [](float u, float v) { return vec3{-2.2f + 4.4f * u, -1.201f, -1.6f + 3.2f * v}; },
             [](float, float) { return vec3{0, -1, 0}; },
             [](float u, float v) { return hue(u * 0.8f) * (0.45f + 0.55f * v); }, matte);
    add_box(*mesh, {-1.2f, -0.45f, -0.6f}, {0.55f, 0.55f, 0.55f}, {0.9f, 0.15f, 0.1f}, plastic, plastic, 6);  // red cube, back left
    add_sphere(*mesh, {0.9f, -0.3f, 0.5f}, 0.7f);                                // rainbow sphere, front right
    add_cone(*mesh, {-0.9f, -1.0f, 0.9f}, 0.45f, 1.5f, {0.15f, 0.35f, 0.95f});   // blue cone, front left
    add_torus(*mesh, {0.8f, 0.9f, -0.8f}, 0.55f, 0.16f, {0.95f, 0.8f, 0.1f});    // yellow ring, up at the back
    add_box(*mesh, {2.0f, -0.8f, -1.2f}, {0.15f, 0.2f, 0.15f}, {0.1f, 0.8f, 0.3f});  // small green block
    return mesh;
}

}  // namespace host
