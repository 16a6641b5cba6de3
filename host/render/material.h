#pragma once
// How a surface answers light: its base colour (the mesh's vertex colours, which carry the
// material's colour factor, times a texture), how it reflects the light (a highlight and the
// studio around it), the light it gives off, a clear coat over it, the textures that bend its
// normal and shade its crevices, and whether its alpha cuts it out or lets what is behind show.
#include <memory>
#include <string>

#include "host/render/texture.h"
#include "boundary/vector_types.h"

namespace host {

// A texture besides the base colour's, with its wrap modes, on texture coordinate set 0.
struct texture_slot {
    std::shared_ptr<const texture> image;  // none: not used
    texture_wrap wrap_u = texture_wrap::repeat, wrap_v = texture_wrap::repeat;
};

struct material {
    std::string name;
    std::shared_ptr<const texture> base_texture;  // on texture coordinate set 0; none: colour alone
    texture_wrap wrap_u = texture_wrap::repeat, wrap_v = texture_wrap::repeat;
    float base_alpha = 1;  // the colour factor's alpha
    // The highlight: glTF's metallic-roughness, or else a specular colour and shininess (a
    // Phong exponent); both zero is a matte surface.
    bool metallic_roughness = false;
    float metallic = 0, roughness = 1;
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
};

}  // namespace host
