#include "host/render/model_light.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>

#include "host/render/ambient_occlusion.h"
#include "host/render/lighting_refinement.h"
#include "host/render/processor_count.h"
#include "host/render/shading.h"
#include "host/render/studio_environment.h"
#include "host/render/worker_pool.h"

namespace host {

namespace {

vec3 times(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

float smoothstep(float low, float high, float x) {
    const float t = std::clamp((x - low) / (high - low), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A frame about a unit normal without a branch at the poles (Duff and others, 2017).
void frame_about(vec3 n, vec3& t1, vec3& t2) {
    const float sign = n.z >= 0 ? 1.0f : -1.0f, a = -1 / (sign + n.z), b = n.x * n.y * a;
    t1 = {1 + sign * n.x * n.x * a, sign * b, -sign * n.x};
    t2 = {b, sign + n.y * n.y * a, -n.y};
}

float turn_of(std::uint32_t v) {
    v ^= v >> 16, v *= 0x21f0aaadu, v ^= v >> 15, v *= 0x735a2d97u, v ^= v >> 15;
    return float(v) * (6.2831853f / 4294967296.0f);
}

const material matte{};

const material& material_of(const triangle_mesh& mesh, std::uint32_t t) {
    const std::size_t index = t < mesh.triangle_materials.size() ? mesh.triangle_materials[t] : 0;
    return index < mesh.materials.size() ? mesh.materials[index] : matte;
}

// What a part a ray met looks like there, blended from its corners.
struct met_point {
    const material* surface;
    vec3 normal;   // unit, on the side the ray came from
    vec3 albedo;   // the base colour (vertex colours times the texture, blurred)
    float occlusion, light_visible;
    vec3 bounce;   // none on a side the vertices' light was not made for
};

// The point of the mesh's triangle `source` at weights u, v of corners c[1] and c[2].
met_point look_at_triangle(const model_light& light, std::uint32_t source, const std::array<std::uint32_t, 3>& c, const ray_hit& hit) {
    const triangle_mesh& mesh = *light.mesh;
    const float w[3] = {1 - hit.u - hit.v, hit.u, hit.v};
    auto blend3 = [&](const auto& values, auto fallback) {
        using T = decltype(fallback);
        if (values.size() != mesh.positions.size()) return fallback;
        T sum = values[c[0]] * w[0];
        sum = sum + values[c[1]] * w[1];
        return sum + values[c[2]] * w[2];
    };
    met_point p;
    p.surface = &material_of(mesh, source);
    p.normal = unit(blend3(light.normal, vec3{0, 1, 0}));
    if (!hit.front) p.normal = -p.normal;
    p.albedo = blend3(mesh.colours, vec3{1, 1, 1});
    if (p.surface->base_texture && mesh.texture_coordinates.size() == mesh.positions.size()) {
        const texture_coordinate a = mesh.texture_coordinates[c[0]], b = mesh.texture_coordinates[c[1]],
                                 d = mesh.texture_coordinates[c[2]];
        const texture_coordinate uv{a.u * w[0] + b.u * w[1] + d.u * w[2], a.v * w[0] + b.v * w[1] + d.v * w[2]};
        // Blurred over a few texels: what a part sends on is its colour over an area.
        const rgba texel = sample_trilinear(*p.surface->base_texture, uv, 3, p.surface->wrap_u, p.surface->wrap_v);
        p.albedo = times(p.albedo, {texel.r, texel.g, texel.b});
    }
    p.occlusion = blend3(mesh.occlusion, 1.0f);
    p.light_visible = blend3(light.light_visible, 1.0f);
    p.bounce = hit.front ? blend3(light.bounce, vec3{0, 0, 0}) : vec3{0, 0, 0};
    return p;
}

met_point look_at_hit(const model_light& light, const ray_hit& hit) {
    return look_at_triangle(light, light.bvh->sources[hit.index], light.bvh->corners[hit.index], hit);
}

// What a surface scatters evenly, and what it mirrors head-on (metals their colour), by its
// material's factors.
void split_reflectance(const material& m, vec3 base, vec3& diffuse, vec3& mirror) {
    base = base * (1 - std::clamp(m.transmission, 0.0f, 1.0f));  // thin glass lets the rest through
    if (m.metallic_roughness) {
        diffuse = base * (1 - m.metallic);
        mirror = m.dielectric_reflectance + (base - m.dielectric_reflectance) * m.metallic;
        return;
    }
    const bool glossy = m.shininess > 0 && (m.specular.x > 0 || m.specular.y > 0 || m.specular.z > 0);
    diffuse = base;
    mirror = glossy ? vec3{0.04f, 0.04f, 0.04f} : vec3{0, 0, 0};
}

// The light the met point sends back along −direction: its matte part lit by the studio, the
// key and (where made) the bounce, its mirror part showing the studio, and its own glow.
vec3 leaving(const model_light& light, const met_point& p, vec3 direction, bool with_mirror) {
    vec3 diffuse, mirror;
    split_reflectance(*p.surface, p.albedo, diffuse, mirror);
    const float facing_light = dot(p.normal, light.towards_light);
    const float key = facing_light > 0 ? light.key * facing_light * p.light_visible : 0;
    vec3 gathered = studio_irradiance(p.normal) * (light.environment * p.occlusion) + vec3{key, key, key} + p.bounce;
    gathered = {std::max(gathered.x, 0.0f), std::max(gathered.y, 0.0f), std::max(gathered.z, 0.0f)};
    vec3 out = times(diffuse, gathered) + p.surface->emissive;
    if (with_mirror && (mirror.x > 0 || mirror.y > 0 || mirror.z > 0)) {
        const vec3 mirrored = direction - p.normal * (2 * dot(direction, p.normal));
        const float exponent = p.surface->metallic_roughness ? exponent_of_roughness(p.surface->roughness) : p.surface->shininess;
        out = out + times(mirror, studio_reflection(mirrored, exponent)) * (light.environment * p.occlusion);
    }
    return out;
}


// The few rays of each vertex leave it a grain its neighbours do not share: twice, each vertex
// takes half its own and half its neighbours' mean (the bounce changes slowly over a surface).
std::vector<vec3> smoothed(const triangle_mesh& mesh, std::vector<vec3> values) {
    const std::size_t n = values.size();
    std::vector<vec3> sum(n);
    std::vector<float> count(n);
    for (int round = 0; round < 2; ++round) {
        std::fill(sum.begin(), sum.end(), vec3{0, 0, 0});
        std::fill(count.begin(), count.end(), 0.0f);
        for (const auto& t : mesh.triangles) {
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            for (int k = 0; k < 3; ++k) {
                sum[t[k]] = sum[t[k]] + values[t[(k + 1) % 3]] + values[t[(k + 2) % 3]];
                count[t[k]] += 2;
            }
        }
        for (std::size_t v = 0; v < n; ++v)
            if (count[v] > 0) values[v] = (values[v] + sum[v] * (1 / count[v])) * 0.5f;
    }
    return values;
}

// The bounce from the parts the occlusion's rays met (all nearer than its reach, where it took
// the studio's light away): each sends on its light, over the rays cast.
std::vector<vec3> bounce_from_occlusion(const model_light& light, const triangle_mesh& mesh, int workers) {
    const std::size_t n = mesh.positions.size();
    std::vector<vec3> bounce(n, vec3{0, 0, 0});
    const float share = 1.0f / float(mesh.occlusion_rays);
    constexpr std::size_t slice = 1024;
    worker_pool::shared().run(int((n + slice - 1) / slice), workers, [&](int task) {
        for (std::size_t v = std::size_t(task) * slice, end = std::min(n, v + slice); v < end; ++v) {
            const std::uint32_t first = mesh.occlusion_hit_starts[v], last = mesh.occlusion_hit_starts[v + 1];
            if (first >= last || last > mesh.occlusion_hits.size()) continue;
            vec3 sum{0, 0, 0};
            for (std::uint32_t h = first; h < last; ++h) {
                const triangle_mesh::occlusion_hit& met = mesh.occlusion_hits[h];
                if (met.triangle >= mesh.triangles.size()) continue;
                const auto& t = mesh.triangles[met.triangle];
                if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
                const float u = met.u * (1.0f / 65535), w = met.v * (1.0f / 65535);
                const vec3 at = light.position[t[0]] * (1 - u - w) + light.position[t[1]] * u + light.position[t[2]] * w;
                const vec3 normal = unit(light.normal[t[0]] * (1 - u - w) + light.normal[t[1]] * u + light.normal[t[2]] * w);
                if (material_of(mesh, met.triangle).alpha_blend) continue;  // lets the light through
                const ray_hit hit{0, u, w, 0, dot(at - light.position[v], normal) < 0};
                sum = sum + leaving(light, look_at_triangle(light, met.triangle, t, hit), {0, 0, 0}, false);
            }
            bounce[v] = sum * share;
        }
    });
    return bounce;
}

std::atomic<std::int64_t> nanoseconds_spent{0};

// Below this share of a pixel's light, a lobe's blur is not worth four more rays: its one ray
// in the middle differs from the five's mean by a small part of a small part.
constexpr float faint_reflection = 0.05f;

}  // namespace

model_light make_model_light(const triangle_mesh& mesh, const mat4& placement, vec3 towards_light, const render_settings& settings,
                             const bounce_budget& budget, int threads) {
    model_light light;
    light.mesh = &mesh;
    light.towards_light = unit(towards_light);
    light.environment = std::max(0.0f, settings.environment);
    light.key = std::max(0.0f, settings.diffuse);
    const std::size_t n = mesh.positions.size();
    light.position.resize(n);
    light.normal.assign(n, vec3{0, 0, 0});
    light.light_visible.assign(n, 1.0f);
    light.bounce.assign(n, vec3{0, 0, 0});
    for (std::size_t v = 0; v < n; ++v) light.position[v] = apply_to_point(placement, mesh.positions[v]);
    if (mesh.normals.size() == n) {
        for (std::size_t v = 0; v < n; ++v) light.normal[v] = unit(apply_to_direction(placement, mesh.normals[v]));
    } else {
        for (const auto& t : mesh.triangles) {
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            const vec3 area = cross(light.position[t[1]] - light.position[t[0]], light.position[t[2]] - light.position[t[0]]);
            for (std::uint32_t v : t) light.normal[v] = light.normal[v] + area;
        }
        for (vec3& normal : light.normal) normal = unit(normal);
    }
    const float diagonal = bounding_diagonal(light.position);
    if (n == 0 || !(diagonal > 0) || !std::isfinite(diagonal)) return light;
    light.lift = 1e-3f * diagonal;

    // Surfaces that let light through neither bounce it nor are mirrored as solid.
    bool blends = false;
    for (const material& m : mesh.materials) blends = blends || m.alpha_blend;
    bool unplaced = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) unplaced = unplaced && placement.m[r][c] == (r == c ? 1.0f : 0.0f);
    if (unplaced && !blends && mesh.occlusion_bvh) {
        light.bvh = mesh.occlusion_bvh;
    } else {
        std::vector<std::array<std::uint32_t, 3>> solid;
        solid.reserve(mesh.triangles.size());
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            solid.push_back(material_of(mesh, std::uint32_t(t)).alpha_blend ? std::array<std::uint32_t, 3>{0, 0, 0} : mesh.triangles[t]);
        light.bvh = std::make_shared<const triangle_bvh>(build_bvh(light.position, solid, light.normal));
    }

    bool refracts = false;
    for (const material& m : mesh.materials) refracts = refracts || m.refracts();
    if (refracts) {
        std::vector<std::array<std::uint32_t, 3>> glass;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            if (material_of(mesh, std::uint32_t(t)).refracts()) glass.push_back(mesh.triangles[t]);
        light.glass = std::make_shared<const triangle_bvh>(build_bvh(light.position, glass, light.normal));
    }

    const int workers = threads > 0 ? threads : usable_processor_count();
    constexpr std::size_t slice = 256;
    const int tasks = int((n + slice - 1) / slice);
    const bool lit = length(light.towards_light) > 0 && light.key > 0;
    // The key light at each vertex, on the side that faces it.
    if (lit)
        worker_pool::shared().run(tasks, workers, [&](int task) {
            for (std::size_t v = std::size_t(task) * slice, end = std::min(n, v + slice); v < end; ++v) {
                const vec3 normal = light.normal[v];
                const float side = dot(normal, light.towards_light) >= 0 ? 1.0f : -1.0f;
                const vec3 origin = light.position[v] + normal * (side * light.lift);
                light.light_visible[v] = ray_hits(*light.bvh, origin, light.towards_light, 0.5f * light.lift, 4 * diagonal) ? 0.0f : 1.0f;
            }
        });
    light.rays = lit ? n : 0;

    if (mesh.occlusion_hit_starts.size() == n + 1 && mesh.occlusion_rays > 0 && mesh.occlusion.size() == n) {
        light.bounce = smoothed(mesh, bounce_from_occlusion(light, mesh, workers));
        return light;
    }
    const int per_vertex = int(std::min<std::size_t>(std::size_t(std::max(0, budget.most_per_vertex)), budget.rays / n));
    if (per_vertex < std::max(1, budget.fewest_per_vertex)) return light;
    std::vector<vec3> pattern(static_cast<std::size_t>(per_vertex));
    for (int k = 0; k < per_vertex; ++k) {
        const float r = std::sqrt((k + 0.5f) / float(per_vertex)), phi = 2.3999632f * float(k);
        pattern[std::size_t(k)] = {r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0f, 1 - r * r))};
    }
    // The ambient occlusion counted a part nearer than its reach as blocking the studio; one
    // farther it let the studio through, which the part's own light now replaces.
    const float occlusion_reach = mesh.occlusion.size() == n ? occlusion_budget{}.reach * diagonal : 0;
    const float reach = budget.reach * diagonal;
    std::vector<vec3> bounce(n, vec3{0, 0, 0});
    worker_pool::shared().run(tasks, workers, [&](int task) {
        for (std::size_t v = std::size_t(task) * slice, end = std::min(n, v + slice); v < end; ++v) {
            const vec3 normal = light.normal[v], p = light.position[v];
            if (!(length(normal) > 0.5f) || !std::isfinite(p.x + p.y + p.z)) continue;
            vec3 t1, t2;
            frame_about(normal, t1, t2);
            const float turn = turn_of(std::uint32_t(v)), c = std::cos(turn), s = std::sin(turn);
            const vec3 origin = p + normal * light.lift;
            vec3 sum{0, 0, 0};
            for (const vec3& d : pattern) {
                const float x = d.x * c - d.y * s, y = d.x * s + d.y * c;
                const vec3 direction = unit(t1 * x + t2 * y + normal * d.z);
                ray_hit hit;
                if (!nearest_hit(*light.bvh, origin, direction, 0.5f * light.lift, reach, hit)) continue;
                sum = sum + leaving(light, look_at_hit(light, hit), direction, false);
                if (hit.distance > occlusion_reach) sum = sum - studio_radiance(direction) * light.environment;
            }
            bounce[v] = sum * (1.0f / float(per_vertex));
        }
    });
    light.bounce = smoothed(mesh, std::move(bounce));
    light.rays += n * std::size_t(per_vertex);
    return light;
}

std::shared_ptr<const model_light> light_of_model(const std::shared_ptr<const triangle_mesh>& mesh, const mat4& placement,
                                                  vec3 towards_light, const render_settings& settings) {
    struct entry {
        std::weak_ptr<const triangle_mesh> mesh;
        mat4 placement;
        vec3 towards_light;
        float environment, key;
        std::shared_ptr<const model_light> light;
    };
    // Kept by the calling thread, as the frame's shadow map is: the views of a capture are drawn
    // on one (and the Windows host's runtime has no locks).
    thread_local std::vector<entry> kept;  // the most recent last
    auto same = [](const mat4& a, const mat4& b) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!(a.m[r][c] == b.m[r][c])) return false;
        return true;
    };
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const entry& e) { return e.mesh.expired(); }), kept.end());
    for (const entry& e : kept)
        if (e.mesh.lock() == mesh && same(e.placement, placement) && e.towards_light.x == towards_light.x &&
            e.towards_light.y == towards_light.y && e.towards_light.z == towards_light.z &&
            e.environment == settings.environment && e.key == settings.diffuse)
            return e.light;
    // The studio's tables are made once a process, on their first use, by whichever frame comes
    // first: not counted as this model's.
    studio_irradiance({0, 1, 0});
    const auto start = std::chrono::steady_clock::now();
    auto made = std::make_shared<const model_light>(make_model_light(*mesh, placement, towards_light, settings, {}, settings.threads));
    nanoseconds_spent += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    constexpr std::size_t most_kept = 4;
    if (kept.size() >= most_kept) kept.erase(kept.begin());
    kept.push_back({mesh, placement, towards_light, settings.environment, settings.diffuse, made});
    return made;
}

double model_light_seconds() { return double(nanoseconds_spent.load()) * 1e-9; }

reflection_answer reflect_models(const std::vector<const model_light*>& models, vec3 origin, vec3 normal, vec3 direction,
                                 float exponent, float share, vec3 (*around)(vec3 direction, float exponent),
                                 reflection_memo* memo, const void* surface) {
    if (!around) around = studio_reflection;
    const float weight = smoothstep(0.1f, 0.25f, share) * smoothstep(6, 20, exponent);
    if (!(weight > 0) || models.empty()) return {{0, 0, 0}, 0};
    const float half_angle = std::acos(std::clamp(std::pow(0.5f, 1 / std::max(exponent, 1.0f)), -1.0f, 1.0f));
    if (memo) {
        // Within a quarter of the lobe's half width: what its rays see hardly moves.
        const float close = std::cos(0.25f * half_angle), within = 4 * models.front()->lift;
        for (int k = 0; k < memo->count; ++k) {
            const reflection_memo::entry& e = memo->kept[k];
            const vec3 apart = e.origin - origin;
            if (e.surface == surface && e.exponent == exponent && dot(e.direction, direction) >= close &&
                dot(apart, apart) <= within * within)
                return {e.traced, weight};
        }
    }
    // The lobe as a few rays: its middle alone when it is sharp or when what it shows is a small
    // share of the pixel, else the middle and four about it at most of the angle where the lobe
    // falls to half.
    vec3 t1, t2;
    frame_about(direction, t1, t2);
    const int count = exponent >= 400 || weight * share < faint_reflection ? 1 : 5;
    const float spread = std::tan(0.8f * half_angle);
    vec3 sum{0, 0, 0};
    float environment = 0;
    for (int k = 0; k < count; ++k) {
        vec3 d = direction;
        if (k > 0) {
            const float a = 1.5707963f * float(k - 1) + 0.7853982f;
            d = unit(direction + (t1 * std::cos(a) + t2 * std::sin(a)) * spread);
        }
        // Turned back above the surface (also the middle one, where a normal map bends the
        // mirror image below it): a ray into the surface would meet the model's inside.
        const float below = dot(d, normal);
        if (below < 0) d = unit(d - normal * (2 * below));
        // The nearest part any model shows along the ray.
        const model_light* nearest_model = nullptr;
        ray_hit nearest{};
        for (const model_light* m : models) {
            ray_hit hit;
            const float reach = nearest_model ? nearest.distance : 1e30f;
            if (nearest_hit(*m->bvh, origin + normal * m->lift, d, 2 * m->lift, reach, hit)) nearest = hit, nearest_model = m;
            environment = m->environment;
        }
        sum = sum + (nearest_model ? leaving(*nearest_model, look_at_hit(*nearest_model, nearest), d, true)
                                   : around(d, exponent) * environment);
    }
    const vec3 traced = sum * (1.0f / float(count));
    if (memo && memo->count < int(std::size(memo->kept))) memo->kept[memo->count++] = {surface, origin, direction, exponent, traced};
    return {traced, weight};
}

namespace {

// The direction a ray along the unit `d` takes through a surface of unit normal `n` (on the
// side it comes from), `eta` the index it leaves over the one it enters; false: reflected whole.
bool refracted(vec3 d, vec3 n, float eta, vec3& out) {
    const float cos_in = -dot(d, n), k = 1 - eta * eta * (1 - cos_in * cos_in);
    if (k < 0) return false;
    out = unit(d * eta + n * (eta * cos_in - std::sqrt(k)));
    return true;
}

// Schlick's share reflected at a surface, by the cosine on the side of the lower index.
float fresnel(float f0, float cosine) {
    const float g = 1 - std::clamp(cosine, 0.0f, 1.0f), g5 = g * g * g * g * g;
    return f0 + (1 - f0) * g5;
}

// A ray's nearest part of the models, of their solid surfaces or their glass. The ray starts
// off the surface it crossed, on the side it heads to: whatever it meets ahead counts.
struct model_hit {
    const model_light* model = nullptr;
    ray_hit hit{};
    bool glass = false;
};
model_hit nearest_of_models(const std::vector<const model_light*>& models, vec3 origin, vec3 direction) {
    model_hit nearest;
    for (const model_light* m : models) {
        ray_hit hit;
        const float reach = nearest.model ? nearest.hit.distance : 1e30f;
        if (m->bvh && nearest_hit(*m->bvh, origin, direction, 0, reach, hit)) nearest = {m, hit, false};
        const float glass_reach = nearest.model ? nearest.hit.distance : 1e30f;
        if (m->glass && nearest_hit(*m->glass, origin, direction, 0, glass_reach, hit)) nearest = {m, hit, true};
    }
    return nearest;
}

// Crossings of the glass a ray may make, inside and out, before it is given up as lost.
constexpr int most_crossings = 8;

}  // namespace

vec3 refract_through_models(const std::vector<const model_light*>& models, const material& surface, vec3 origin, vec3 normal,
                            vec3 to_viewer, float exponent, vec3 (*around)(vec3 direction, float exponent)) {
    if (!around) around = studio_reflection;
    if (models.empty()) return around(-to_viewer, exponent);
    const float ior = std::isfinite(surface.ior) ? std::clamp(surface.ior, 1.0f, 10.0f) : 1.5f;
    const float f0 = ((ior - 1) / (ior + 1)) * ((ior - 1) / (ior + 1));
    vec3 carried{1, 1, 1};
    // Absorbed along a way of this length through the glass, as its attenuation says.
    auto absorb = [&](float way) {
        if (!(surface.attenuation_distance > 0)) return;
        const float k = way / surface.attenuation_distance;
        const vec3 c = surface.attenuation_colour;
        carried = times(carried, {std::pow(std::max(c.x, 1e-6f), k), std::pow(std::max(c.y, 1e-6f), k), std::pow(std::max(c.z, 1e-6f), k)});
    };
    vec3 direction;
    if (!refracted(-to_viewer, normal, 1 / ior, direction)) direction = -to_viewer;
    vec3 at = origin - normal * models.front()->lift;
    bool within = true;
    for (int crossing = 0; crossing < most_crossings; ++crossing) {
        const model_hit met = nearest_of_models(models, at, direction);
        if (!met.model) break;  // into the studio (also out of an open mesh)
        if (within) absorb(met.hit.distance);
        if (!met.glass) return times(carried, leaving(*met.model, look_at_hit(*met.model, met.hit), direction, true));
        const triangle_bvh& glass = *met.model->glass;
        const met_point p = look_at_triangle(*met.model, glass.sources[met.hit.index], glass.corners[met.hit.index], met.hit);
        const vec3 hit_at = at + direction * met.hit.distance;
        vec3 bent;
        if (refracted(direction, p.normal, within ? ior : 1 / ior, bent)) {
            // Through, less what the surface reflects (by the cosine on the air's side).
            carried = carried * (1 - fresnel(f0, -dot(within ? bent : direction, p.normal)));
            direction = bent;
            at = hit_at - p.normal * met.model->lift;
            within = !within;
        } else {
            direction = unit(direction - p.normal * (2 * dot(direction, p.normal)));
            at = hit_at + p.normal * met.model->lift;
        }
        if (crossing + 1 == most_crossings) return {0, 0, 0};  // lost, turned back again and again
    }
    return times(carried, around(direction, exponent)) * models.front()->environment;
}

}  // namespace host
