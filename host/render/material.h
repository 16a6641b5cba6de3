#pragma once
// How a surface answers light: its base colour (the mesh's vertex colours, which carry the
// material's colour factor, times a texture), how it reflects the key light's highlight, and
// whether its texture's alpha cuts it out.
#include <memory>
#include <string>

#include "host/render/texture.h"
#include "boundary/vector_types.h"

namespace host {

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
};

}  // namespace host
