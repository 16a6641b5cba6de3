#pragma once
// Light from the model itself. The studio and the key light fall on every part of the model,
// and each part sends some of that light on to the others: a red ball lights the white floor
// under it pink, the floor lights the ball's underside. Once per model, its placement and the
// light (none of it depends on the view), the parts that each vertex's ambient occlusion rays
// met send back the light they gather (one bounce of the studio and the key light); and
// for every pixel of a glossy or metal surface, rays along its reflection find the parts it
// mirrors, the floor of a product shot, a neighbour, where the studio alone showed before.
#include <cstddef>
#include <memory>
#include <vector>

#include "host/render/render_settings.h"
#include "host/render/triangle_bvh.h"
#include "host/render/triangle_mesh.h"

namespace host {

// What the bounce light may cost for a mesh without ambient occlusion (which then casts rays of
// its own): as the occlusion's budget, rays shared out over the vertices.
struct bounce_budget {
    std::size_t rays = std::size_t(1) << 19;
    int most_per_vertex = 24, fewest_per_vertex = 6;
    float reach = 0.3f;  // how far a ray looks for the part it meets, as a share of the diagonal
};

// One placed mesh's light, all in the world.
struct model_light {
    const triangle_mesh* mesh = nullptr;  // kept alive by whoever holds this
    // Its triangles but those that let light through (the occlusion's own, where it is the same).
    std::shared_ptr<const triangle_bvh> bvh;
    // The triangles of its solid glass (materials that refract), for the light through them;
    // none: it has none.
    std::shared_ptr<const triangle_bvh> glass;
    std::vector<vec3> position, normal;   // per vertex, in the world (normals unit)
    std::vector<float> light_visible;     // per vertex: how much of the key reaches the side facing it
    // Per vertex, over π as the studio's irradiance is: the light bounced off the model onto
    // the vertex, in place of the studio's light that its parts hold off (where the ambient
    // occlusion did not already take that away, it is taken here: it may be below 0).
    std::vector<vec3> bounce;
    vec3 towards_light{0, 0, 0};
    float environment = 1, key = 0;  // the studio's and the key light's strengths
    float lift = 0;                  // how far a ray starts off its surface
    std::size_t rays = 0;            // cast to make it (the occlusion's, taken up, not counted)
};

// Makes a mesh's light under its placement; the work is shared over `threads` (0: every
// usable processor). Deterministic, whatever the threads.
model_light make_model_light(const triangle_mesh& mesh, const mat4& placement, vec3 towards_light, const render_settings& settings,
                             const bounce_budget& budget = {}, int threads = 0);

// A mesh's light as the frame needs it: made on the first call for the mesh, its placement,
// the light and the lights' strengths, then kept for the next calls on the same thread (the
// views of a capture).
std::shared_ptr<const model_light> light_of_model(const std::shared_ptr<const triangle_mesh>& mesh, const mat4& placement,
                                                  vec3 towards_light, const render_settings& settings);

// Seconds spent making models' light since the process started.
double model_light_seconds();

// The light a surface at `origin` with the unit `normal` reflects along the unit `direction`,
// its reflection blurred as a Phong lobe of `exponent`: the parts of the models the lobe's rays
// meet and the studio (times `environment`) where they meet none. `share` is how much of the
// light the surface mirrors (its Fresnel reflectance's largest channel): below a few percent
// and on rough surfaces the rays show too little, and none are cast (`nullptr` is answered:
// the caller keeps the studio alone); between, the two are blended.
struct reflection_answer {
    vec3 traced;   // what the rays found
    float weight;  // how much of it to take, 0..1, over the studio alone
};
// What the rays of one pixel found, for its other triangles: at an edge of the raster each
// triangle the pixel shows is shaded on its own, and the triangles of one surface in one pixel
// look along nearly the same lobe, which the rays blur over more than the pixel.
struct reflection_memo {
    struct entry {
        const void* surface;  // its material
        vec3 origin, direction;
        float exponent;
        vec3 traced;
    };
    entry kept[4];
    int count = 0;
};
// `around` is the light all round, blurred as a lobe of the exponent (the studio's by default).
// With a memo, a lobe of the same `surface` (material) and exponent from a point within
// four thousandths of the model's size (its diagonal) whose direction lies well within the
// memo's lobe is answered from it (the triangles of one part share what they see; a part
// behind another in the same pixel does not).
reflection_answer reflect_models(const std::vector<const model_light*>& models, vec3 origin, vec3 normal, vec3 direction,
                                 float exponent, float share, vec3 (*around)(vec3 direction, float exponent) = nullptr,
                                 reflection_memo* memo = nullptr, const void* surface = nullptr);

// The light that reaches the viewer through solid glass (`surface`, a material that refracts)
// entered at `origin`, seen along −`to_viewer`, with the unit `normal` on the viewer's side:
// the ray bends in by the glass's index of refraction, crosses the models' glass (turned back
// inside where it meets the far side too steeply), bends out and shows the part of a model it
// meets or the studio (times `environment`, blurred as a lobe of `exponent`), times what the
// far side lets out (Fresnel) and what the glass absorbs on its way. The entry's own Fresnel
// is the caller's (shade's `transmitted`).
vec3 refract_through_models(const std::vector<const model_light*>& models, const material& surface, vec3 origin, vec3 normal,
                            vec3 to_viewer, float exponent, vec3 (*around)(vec3 direction, float exponent) = nullptr);

}  // namespace host
