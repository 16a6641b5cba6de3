/*
 * Sorts a mesh's triangles into a binary tree of boxes and walks that tree to find what a ray
 * meets. build_bvh copies the usable triangles into working items, then splits ranges of them
 * until each is small enough for a leaf, writing the leaves' triangles to parallel arrays. The
 * three queries share one walk, trace, and differ only in the distance bound and the callback they
 * give it: the bound prunes boxes and triangles, and the callback's answer ends the walk or lets
 * it go on. The walk only reads the tree and keeps its stack in its own frame.
 */
#include "host/render/triangle_bvh.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr std::uint32_t leaf_triangles = 4;
constexpr int max_depth = 64;  // the median split halves a range: 2^64 triangles is out of reach

// A triangle with its box, moved as one piece by the partition, so that its shape, corners and
// source stay together.
struct build_item {
    vec3 low, high, centre;
    triangle_bvh::triangle shape;
    std::array<std::uint32_t, 3> corners;
    std::uint32_t source;
};

float axis_of(vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

triangle_bvh build_bvh(const std::vector<vec3>& positions, const std::vector<std::array<std::uint32_t, 3>>& triangles,
                       const std::vector<vec3>& normals) {
    // Normals of any other count are ignored and the winding stays as given; equal counts also let
    // the index check below cover both arrays.
    const bool oriented = normals.size() == positions.size();
    std::vector<build_item> items;
    items.reserve(triangles.size());
    for (std::uint32_t index = 0; index < triangles.size(); ++index) {
        const auto& t = triangles[index];
        if (t[0] >= positions.size() || t[1] >= positions.size() || t[2] >= positions.size()) continue;
        const vec3 a = positions[t[0]], b = positions[t[1]], c = positions[t[2]];
        vec3 e1 = b - a, e2 = c - a;
        std::array<std::uint32_t, 3> corners = t;
        const float area = length(cross(e1, e2));
        // Swapping the edges negates their cross product, turning the front to the normals' side.
        // The corners must swap with them, so that corners[1] stays the vertex at corner + edge1.
        if (oriented && dot(cross(e1, e2), normals[t[0]] + normals[t[1]] + normals[t[2]]) < 0)
            std::swap(e1, e2), std::swap(corners[1], corners[2]);
        // Written as a negated test so that a NaN area is dropped along with zero.
        if (!(area > 0) || !std::isfinite(area)) continue;
        build_item item;
        item.low = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
        item.high = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
        item.centre = (item.low + item.high) * 0.5f;
        item.shape = {a, e1, e2};
        item.corners = corners;
        // Dropped triangles and the partition change the order, so the mesh's own index is carried
        // along.
        item.source = index;
        items.push_back(item);
    }
    triangle_bvh bvh;
    if (items.empty()) return bvh;
    // An estimate, not a bound: 10 triangles reserve 6 nodes but split 5 + 5, then 2 + 3 twice,
    // which makes 7.
    bvh.nodes.reserve(2 * (items.size() / leaf_triangles + 1));
    struct pending {
        std::uint32_t node, begin, end;
        int depth;
    };
    std::vector<pending> stack;
    bvh.nodes.push_back({});
    stack.push_back({0, 0, std::uint32_t(items.size()), 0});
    while (!stack.empty()) {
        const pending p = stack.back();
        stack.pop_back();
        vec3 low = items[p.begin].low, high = items[p.begin].high, centre_low = items[p.begin].centre,
             centre_high = centre_low;
        for (std::uint32_t i = p.begin; i < p.end; ++i) {
            const build_item& it = items[i];
            low = {std::min(low.x, it.low.x), std::min(low.y, it.low.y), std::min(low.z, it.low.z)};
            high = {std::max(high.x, it.high.x), std::max(high.y, it.high.y), std::max(high.z, it.high.z)};
            centre_low = {std::min(centre_low.x, it.centre.x), std::min(centre_low.y, it.centre.y), std::min(centre_low.z, it.centre.z)};
            centre_high = {std::max(centre_high.x, it.centre.x), std::max(centre_high.y, it.centre.y), std::max(centre_high.z, it.centre.z)};
        }
        triangle_bvh::node& n = bvh.nodes[p.node];
        n.low[0] = low.x, n.low[1] = low.y, n.low[2] = low.z;
        n.high[0] = high.x, n.high[1] = high.y, n.high[2] = high.z;
        const vec3 spread = centre_high - centre_low;
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
        // Where all centres coincide no axis can separate them, so the range becomes a leaf
        // however many triangles it holds.
        if (p.end - p.begin <= leaf_triangles || p.depth >= max_depth || !(axis_of(spread, axis) > 0)) {
            // The three arrays grow in step, so one index serves them all.
            n.first = std::uint32_t(bvh.triangles.size());
            n.count = p.end - p.begin;
            for (std::uint32_t i = p.begin; i < p.end; ++i) {
                bvh.triangles.push_back(items[i].shape);
                bvh.corners.push_back(items[i].corners);
                bvh.sources.push_back(items[i].source);
            }
            continue;
        }
        // A range that gets here has more than four triangles, so neither half is empty.
        const std::uint32_t middle = p.begin + (p.end - p.begin) / 2;
        std::nth_element(items.begin() + p.begin, items.begin() + middle, items.begin() + p.end,
                         [axis](const build_item& a, const build_item& b) { return axis_of(a.centre, axis) < axis_of(b.centre, axis); });
        n.count = 0;
        // Both children get their places now, side by side, because the walk finds the second at
        // first + 1.
        const std::uint32_t children = std::uint32_t(bvh.nodes.size());
        n.first = children;  // n is not used after this: the push may move the nodes
        bvh.nodes.push_back({});
        bvh.nodes.push_back({});
        stack.push_back({children + 1, middle, p.end, p.depth + 1});
        stack.push_back({children, p.begin, middle, p.depth + 1});
    }
    return bvh;
}

namespace {

// Walks the boxes the ray passes through nearer than `far_bound()`, the nearer child first (a
// nearest hit found early shortens the walk), and hands each triangle
// the ray meets to `met(index, u, v, distance, det)`, which answers whether to stop.
template <class Far, class Met>
void trace(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, Far far_bound, Met met) {
    if (bvh.nodes.empty()) return;
    const float o[3] = {origin.x, origin.y, origin.z};
    // A zero component gives an infinity: an origin between that pair of planes leaves the bounds
    // alone, one outside them gets two infinities of the same sign and misses the box.
    const float inverse[3] = {1 / direction.x, 1 / direction.y, 1 / direction.z};
    // Each inner node takes one entry off and puts two on, so the stack grows by at most one a
    // level and stays well within this size.
    std::uint32_t stack[2 * max_depth + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        // The bound is asked for again at each box, so a hit found since the box was pushed can
        // still rule it out.
        const triangle_bvh::node& n = bvh.nodes[stack[--top]];
        // The slab test: where the ray is inside all three pairs of planes.
        float near = -contact, far = far_bound();
        for (int a = 0; a < 3; ++a) {
            float t0 = (n.low[a] - o[a]) * inverse[a], t1 = (n.high[a] - o[a]) * inverse[a];
            if (t0 > t1) std::swap(t0, t1);
            near = t0 > near ? t0 : near;  // NaN (0 · ∞) keeps the bound
            far = t1 < far ? t1 : far;
        }
        // Equality passes, since a flat box has both its planes at the same distance.
        if (near > far) continue;
        if (n.count == 0) {
            const triangle_bvh::node &a = bvh.nodes[n.first], &b = bvh.nodes[n.first + 1];
            // Compares the children's centres, doubled, on the axis where they lie farthest apart.
            // If b lies towards +x and the ray runs towards −x, along is negative and b is nearer.
            float widest = 0, along = 0;
            for (int k = 0; k < 3; ++k) {
                const float apart = (b.low[k] + b.high[k]) - (a.low[k] + a.high[k]);
                if (std::fabs(apart) > std::fabs(widest)) widest = apart, along = apart * (k == 0 ? direction.x : k == 1 ? direction.y : direction.z);
            }
            const bool second_nearer = along < 0;
            // The farther child goes on first, so that the nearer comes off first.
            stack[top++] = n.first + (second_nearer ? 0 : 1);
            stack[top++] = n.first + (second_nearer ? 1 : 0);
            continue;
        }
        // Möller and Trumbore: the hit's barycentric coordinates and distance by Cramer's rule.
        for (std::uint32_t i = n.first; i < n.first + n.count; ++i) {
            const triangle_bvh::triangle& t = bvh.triangles[i];
            const vec3 p = cross(direction, t.edge2);
            const float det = dot(t.edge1, p);
            // Nearly parallel to the triangle's plane. det also scales with the triangle's area.
            if (std::fabs(det) < 1e-12f) continue;
            const float inv = 1 / det;
            const vec3 s = origin - t.corner;
            const float u = dot(s, p) * inv;
            // Weights of exactly 0 and 1 count, so a hit on a shared edge can belong to both
            // triangles.
            if (u < 0 || u > 1) continue;
            const vec3 q = cross(s, t.edge1);
            const float v = dot(direction, q) * inv;
            if (v < 0 || u + v > 1) continue;
            // With a contact of 0.01, a hit at 0.02 counts from either side, one at 0.005 or
            // −0.005 only from the front, and one at −0.02 not at all.
            const float distance = dot(t.edge2, q) * inv;
            // det = −direction · (edge1 × edge2): positive where the ray meets the front.
            if (distance < far_bound() && (distance > contact || (distance > -contact && det > 0)) &&
                met(i, u, v, distance, det))
                return;
        }
    }
}

}  // namespace

bool ray_hits(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance) {
    bool hit = false;
    trace(bvh, origin, direction, contact, [max_distance] { return max_distance; },
          [&hit](std::uint32_t, float, float, float, float) { return hit = true; });
    return hit;
}

// `hit` is written only when the result is true. Which triangle it names depends on the order of
// the walk, not on distance alone.
bool first_hit(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance, ray_hit& hit) {
    bool found = false;
    trace(bvh, origin, direction, contact, [max_distance] { return max_distance; },
          [&](std::uint32_t index, float u, float v, float distance, float det) {
              hit = {index, u, v, distance, det > 0};
              return found = true;
          });
    return found;
}

bool nearest_hit(const triangle_bvh& bvh, vec3 origin, vec3 direction, float contact, float max_distance, ray_hit& hit) {
    bool found = false;
    float nearest = max_distance;
    // Captured by reference: each accepted hit lowers the bound for the boxes and triangles still
    // to come. The comparison is strict, so of two equal distances the first one met stays.
    trace(bvh, origin, direction, contact, [&nearest] { return nearest; },
          [&](std::uint32_t index, float u, float v, float distance, float det) {
              hit = {index, u, v, distance, det > 0};
              nearest = distance, found = true;
              // Never stops early, as a nearer triangle may still be waiting.
              return false;
          });
    return found;
}

}  // namespace host
