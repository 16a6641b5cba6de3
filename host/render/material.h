#pragma once
// How a surface answers light: its base colour (the mesh's vertex colours, which carry the
// material's colour factor, times a texture), how it reflects the light (a highlight and the
// studio around it), the light it gives off, a clear coat over it, the textures that bend its
// normal and shade its crevices, and whether its alpha cuts it out or lets what is behind show.
#include <cmath>
#include <memory>
#include <string>

#include "host/render/texture.h"
#include "boundary/vector_types.h"

namespace host {

// Where a texture is laid on the surface (glTF's KHR_texture_transform): the coordinates are
// scaled, then rotated by `rotation` radians, then offset, in glTF's axes (u right, v down from
// the image's top row).
struct uv_transform {
    float offset_u = 0, offset_v = 0, rotation = 0, scale_u = 1, scale_v = 1;
    bool identity() const { return offset_u == 0 && offset_v == 0 && rotation == 0 && scale_u == 1 && scale_v == 1; }
};

// Model coordinates (v upwards from the bottom row) where the transform lays them.
inline texture_coordinate placed(const uv_transform& t, texture_coordinate at) {
    if (t.identity()) return at;
    const float u = at.u * t.scale_u, v = (1 - at.v) * t.scale_v;
    const float c = std::cos(t.rotation), s = std::sin(t.rotation);
    return {c * u - s * v + t.offset_u, 1 - (s * u + c * v + t.offset_v)};
}

// A texture besides the base colour's, with its wrap modes, on texture coordinate set 0.
struct texture_slot {
    std::shared_ptr<const texture> image;  // none: not used
    texture_wrap wrap_u = texture_wrap::repeat, wrap_v = texture_wrap::repeat;
    uv_transform transform;
};

struct material {
    std::string name;
    std::shared_ptr<const texture> base_texture;  // on texture coordinate set 0; none: colour alone
    texture_wrap wrap_u = texture_wrap::repeat, wrap_v = texture_wrap::repeat;
    uv_transform base_transform;
    float base_alpha = 1;  // the colour factor's alpha
    // The highlight: glTF's metallic-roughness, or else a specular colour and shininess (a
    // Phong exponent); both zero is a matte surface.
    bool metallic_roughness = false;
    float metallic = 0, roughness = 1;
    // Times the factors, linear: glTF keeps metalness in blue and roughness in green of one
    // texture, OBJ's map_Pm and map_Pr each in a grey texture of its own (red).
    texture_slot metallic_texture, roughness_texture;
    int metallic_channel = 2, roughness_channel = 1;
    // What a dielectric reflects head-on (glTF's KHR_materials_ior: ((ior − 1) / (ior + 1))², and
    // KHR_materials_specular's colour and factor) and at grazing angles (the factor).
    vec3 dielectric_reflectance{0.04f, 0.04f, 0.04f};
    float grazing_reflectance = 1;
    // KHR_materials_specular's textures, times both (head-on) and the factor (grazing too).
    texture_slot specular_texture;         // linear, alpha: times the factor
    texture_slot specular_colour_texture;  // colour in sRGB: times the colour
    vec3 specular{0, 0, 0};
    float shininess = 0;
    // glTF's alpha mode MASK: where alpha falls below the cutoff the surface is not there.
    bool alpha_mask = false;
    float alpha_cutoff = 0.5f;
    // glTF's alpha mode BLEND: the surface covers what is behind it by its alpha.
    bool alpha_blend = false;
    // Light given off, linear, whatever falls on the surface: the colour times the texture's.
    vec3 emissive{0, 0, 0};
    texture_slot emissive_texture;     // colour in sRGB
    texture_slot normal_texture;       // tangent-space normals, linear, +Y along the texture's v
    float normal_scale = 1;            // of the normals' X and Y
    texture_slot occlusion_texture;    // linear, red: how much of the studio's light reaches
    float occlusion_strength = 1;
    // A clear lacquer over the surface (glTF's KHR_materials_clearcoat): how much, and its
    // roughness; 0 is none.
    float clearcoat = 0, clearcoat_roughness = 0;
    texture_slot clearcoat_texture;            // linear, red: times the factor
    texture_slot clearcoat_roughness_texture;  // linear, green: times the factor
    texture_slot clearcoat_normal_texture;     // as the normal texture, for the coat alone
    float clearcoat_normal_scale = 1;
    // Thin glass (glTF's KHR_materials_transmission): the share of the light not reflected that
    // passes through, tinted by the base colour, instead of being scattered.
    float transmission = 0;
    texture_slot transmission_texture;  // linear, red: times the factor
    // Solid glass (glTF's KHR_materials_volume): a closed mesh of thickness above 0 bends the
    // light that passes through it, in and out, by its index of refraction, and absorbs it on
    // the way: what is left after `attenuation_distance` is `attenuation_colour` (0: none
    // absorbed). Without it, transmission is thin glass.
    float thickness = 0;
    float ior = 1.5f;
    vec3 attenuation_colour{1, 1, 1};
    float attenuation_distance = 0;
    bool refracts() const { return transmission > 0 && thickness > 0; }
};

}  // namespace host
