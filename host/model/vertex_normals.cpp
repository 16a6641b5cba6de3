#include "host/model/vertex_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/render/vector_math.h"

namespace host {

namespace {

bool usable(vec3 n) { return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && dot(n, n) > 1e-12f; }

struct position_key {
    std::uint32_t bits[3];
    bool operator==(const position_key& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

position_key key_of(vec3 p) {
    position_key key;
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 and +0 are one place
    std::memcpy(key.bits, c, sizeof key.bits);
    return key;
}

std::uint64_t hash_of(const position_key& k) {
    std::uint64_t h = 0x9e3779b97f4a7c15u;
    for (std::uint32_t b : k.bits) h = (h ^ b) * 0xff51afd7ed558ccdu;
    return h ^ (h >> 29);
}

// Numbers the distinct positions: an open-addressed table of at least twice as many slots as
// positions, probed linearly (a node-based map allocates for each of millions of vertices).
class position_numbers {
public:
    explicit position_numbers(std::size_t most) {
        std::size_t size = 16;
        while (size < 2 * most) size *= 2;
        keys_.resize(size);
        numbers_.assign(size, empty);
    }
    // The position's number, a new one (the count so far) if it is new.
    std::uint32_t number(const position_key& key) {
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t slot = std::size_t(hash_of(key)) & mask;; slot = (slot + 1) & mask) {
            if (numbers_[slot] == empty) {
                keys_[slot] = key;
                return numbers_[slot] = count_++;
            }
            if (keys_[slot] == key) return numbers_[slot];
        }
    }
    std::size_t size() const { return count_; }

private:
    static constexpr std::uint32_t empty = ~std::uint32_t(0);
    std::vector<position_key> keys_;
    std::vector<std::uint32_t> numbers_;
    std::uint32_t count_ = 0;
};

float angle_between(vec3 a, vec3 b) { return std::acos(std::clamp(dot(unit(a), unit(b)), -1.0f, 1.0f)); }

template <class T>
void duplicate(std::vector<T>& attribute, std::size_t vertex_count, std::uint32_t v) {
    if (attribute.size() == vertex_count) attribute.push_back(attribute[v]);
}

}  // namespace

void mend_vertex_normals(triangle_mesh& mesh, float crease) {
    const std::size_t vertex_count = mesh.positions.size();
    mesh.normals.resize(vertex_count, vec3{0, 0, 0});
    std::vector<char> wanted(vertex_count);
    bool any = false;
    for (std::size_t v = 0; v < vertex_count; ++v) any |= (wanted[v] = !usable(mesh.normals[v]));
    if (!any) return;

    // The corners (triangle × 3 + k) at vertices that want a normal, grouped by position.
    std::size_t wanted_count = 0;
    for (char w : wanted) wanted_count += w != 0;
    position_numbers groups(wanted_count);
    std::vector<std::uint32_t> group_of(vertex_count, 0);
    for (std::size_t v = 0; v < vertex_count; ++v)
        if (wanted[v]) group_of[v] = groups.number(key_of(mesh.positions[v]));
    const std::size_t triangle_count = mesh.triangles.size();
    auto in_range = [&](const std::array<std::uint32_t, 3>& t) {
        return t[0] < vertex_count && t[1] < vertex_count && t[2] < vertex_count;
    };
    std::vector<std::uint32_t> start(groups.size() + 1, 0);
    for (const auto& t : mesh.triangles)
        if (in_range(t))
            for (std::uint32_t v : t)
                if (wanted[v]) ++start[group_of[v] + 1];
    for (std::size_t g = 0; g < groups.size(); ++g) start[g + 1] += start[g];
    std::vector<std::uint32_t> corners(start.back()), fill(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < triangle_count; ++t)
        if (in_range(mesh.triangles[t]))
            for (int k = 0; k < 3; ++k)
                if (std::uint32_t v = mesh.triangles[t][k]; wanted[v]) corners[fill[group_of[v]]++] = std::uint32_t(t * 3 + k);

    // Where few faces meet, each corner's normal blends the faces within the crease angle of
    // its own (as a cone's tip needs); where many do, each joins the first cluster whose first
    // face is that close, so that the work stays linear: clusters are more than the crease
    // angle apart, and so few at any position.
    const float smooth = std::cos(crease * 3.14159265f / 180);
    constexpr std::uint32_t few_corners = 32;
    constexpr std::uint32_t none = ~std::uint32_t(0);
    struct assignment {
        std::uint32_t normal, index, next;
    };
    std::vector<std::uint32_t> first_assignment(vertex_count, none);
    std::vector<assignment> assignments;
    struct corner_face {
        vec3 face, weighted;  // unit; times its area and angle
    };
    std::vector<corner_face> faces;
    std::vector<vec3> distinct;             // the normals made at this position
    std::vector<std::uint32_t> normal_of;   // each corner's, into distinct
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::uint32_t count = start[g + 1] - start[g];
        faces.clear();
        for (std::uint32_t c = start[g]; c < start[g + 1]; ++c) {
            const auto& t = mesh.triangles[corners[c] / 3];
            const int k = int(corners[c] % 3);
            const vec3 p = mesh.positions[t[k]], a = mesh.positions[t[(k + 1) % 3]], b = mesh.positions[t[(k + 2) % 3]];
            const vec3 area = cross(a - p, b - p);  // twice the area, along the face's normal
            const vec3 face = unit(area);
            // A face without area has no direction, and adds nothing.
            faces.push_back(usable(face) ? corner_face{face, area * angle_between(a - p, b - p)} : corner_face{});
        }
        distinct.clear();
        normal_of.assign(count, none);
        if (count <= few_corners) {
            for (std::uint32_t i = 0; i < count; ++i) {
                vec3 sum{0, 0, 0};
                for (const corner_face& other : faces)
                    if (dot(faces[i].face, other.face) >= smooth) sum = sum + other.weighted;
                const vec3 n = usable(sum) ? unit(sum) : vec3{0, 0, 1};
                std::uint32_t d = 0;
                while (d < distinct.size() && !(distinct[d].x == n.x && distinct[d].y == n.y && distinct[d].z == n.z)) ++d;
                if (d == distinct.size()) distinct.push_back(n);
                normal_of[i] = d;
            }
        } else {
            std::vector<vec3>& firsts = distinct;  // summed into, then made unit
            std::vector<vec3> sums;
            for (std::uint32_t i = 0; i < count; ++i) {
                if (!usable(faces[i].face)) continue;
                std::uint32_t d = 0;
                while (d < firsts.size() && !(dot(firsts[d], faces[i].face) >= smooth)) ++d;
                if (d == firsts.size()) firsts.push_back(faces[i].face), sums.push_back({0, 0, 0});
                sums[d] = sums[d] + faces[i].weighted;
                normal_of[i] = d;
            }
            for (std::size_t d = 0; d < sums.size(); ++d) firsts[d] = usable(sums[d]) ? unit(sums[d]) : firsts[d];
            if (firsts.empty()) firsts.push_back({0, 0, 1});
            for (std::uint32_t& d : normal_of) d = d == none ? 0 : d;  // faces without area join the first
        }
        for (std::uint32_t c = start[g]; c < start[g + 1]; ++c) {
            std::uint32_t& corner = mesh.triangles[corners[c] / 3][corners[c] % 3];
            const std::uint32_t v = corner, which = normal_of[c - start[g]];
            std::uint32_t* link = &first_assignment[v];
            while (*link != none && assignments[*link].normal != which) link = &assignments[*link].next;
            if (*link != none) {
                corner = assignments[*link].index;
                continue;
            }
            std::uint32_t index = v;
            if (link != &first_assignment[v]) {
                // A second direction at this vertex: a copy of it with every attribute.
                const std::size_t count = mesh.positions.size();
                index = std::uint32_t(count);
                mesh.positions.push_back(mesh.positions[v]);
                mesh.normals.push_back(mesh.normals[v]);
                duplicate(mesh.colours, count, v);
                duplicate(mesh.texture_coordinates, count, v);
                duplicate(mesh.occlusion, count, v);
            }
            mesh.normals[index] = distinct[which];
            *link = std::uint32_t(assignments.size());
            assignments.push_back({which, index, none});
            corner = index;
        }
    }
    for (std::size_t v = 0; v < vertex_count; ++v)
        if (wanted[v] && first_assignment[v] == none) mesh.normals[v] = {0, 0, 1};  // on no triangle
}

}  // namespace host
