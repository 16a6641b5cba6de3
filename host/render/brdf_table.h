#pragma once
// The split-sum table of a microfacet reflection (GGX distribution, Smith's height-correlated
// shadowing, Schlick's Fresnel): how much of an environment of even brightness a surface
// reflects towards the viewer, as scale · F0 + bias · F90, by how squarely it faces the viewer
// and its roughness. Computed once, the same on every machine.
namespace host {

struct brdf_scale_bias {
    float scale, bias;
};

// `facing` is the cosine between the normal and the direction to the viewer, `roughness` glTF's
// (its square is the distribution's width); both clamped to 0..1.
brdf_scale_bias environment_brdf(float facing, float roughness);

// The narrowest distribution width the renderer draws: sharper highlights of the key light
// would fall between the samples.
constexpr float least_brdf_width = 0.03f;

}  // namespace host
