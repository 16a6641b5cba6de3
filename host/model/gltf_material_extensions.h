#pragma once
// What a glTF file says of its materials that the model library does not pass on (or only
// when the file lists the extension as used): the strength of their emission
// (KHR_materials_emissive_strength), their index of refraction (KHR_materials_ior) and specular
// reflectance (KHR_materials_specular's factors and textures), the share of light they let through
// (KHR_materials_transmission's factor), the volume behind that surface (KHR_materials_volume's
// factors) and where each texture is laid (KHR_texture_transform, with the coordinate set it may name),
// read from the file's "materials" array as the model's claims scan kept it.
#include <string>
#include <vector>

#include "host/render/material.h"

namespace host {

// The textures of a glTF material that a transform may move.
enum class gltf_texture { base_colour, metallic_roughness, normal, occlusion, emissive, clearcoat, clearcoat_roughness,
                          clearcoat_normal, transmission, count };

// A texture of an extension the library passes over, as the file names it: its image's uri (a
// file or a data: URI; empty for none, or for an image in a buffer view, which the library holds
// only where a texture it reads names it), its coordinate set and where it is laid.
struct gltf_texture_info {
    std::string reference;
    int set = 0;
    uv_transform transform;
};

struct gltf_material_extensions {
    float emissive_strength = 1;
    float ior = 1.5f;
    float specular = 1;                 // the factor
    vec3 specular_colour{1, 1, 1};      // the colour factor, linear
    gltf_texture_info specular_texture, specular_colour_texture;  // KHR_materials_specular's
    float transmission = 0;
    float thickness = 0;                 // 0: thin-walled
    vec3 attenuation_colour{1, 1, 1};    // linear
    float attenuation_distance = 0;      // 0: infinite, nothing absorbed
    uv_transform transforms[int(gltf_texture::count)];
    // The texture coordinate set a transform lays a texture on in place of its own (-1: its own).
    int transform_sets[int(gltf_texture::count)] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// One entry for each material of the array, in its order; none for text that is not one (the
// model library then refuses or ignores it). Values out of range are brought within it.
// The textures their extensions name are looked up in the file's "textures" and "images".
std::vector<gltf_material_extensions> read_gltf_material_extensions(const std::string& materials_json,
                                                                    const std::string& textures_json = {},
                                                                    const std::string& images_json = {});

}  // namespace host
