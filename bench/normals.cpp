// Times mend_vertex_normals on meshes of 10 million triangles without normals; built and run
// by bench/normals.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/model/vertex_normals.h"

using namespace host;

// Takes the mesh by reference, so mend_vertex_normals works on the caller's own mesh, and building
// that mesh stays outside the measured time. steady_clock never runs backwards, so the difference
// cannot be negative.
static double timed(triangle_mesh& mesh) {
    auto start = std::chrono::steady_clock::now();
    mend_vertex_normals(mesh);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main() {
    std::printf("| mesh | triangles | seconds |\n|---|---:|---:|\n");
    // A wavy grid of 2237 × 2237 squares: 10 million triangles, shared vertices.
    {
        triangle_mesh grid;
        // 2237 × 2237 squares of two triangles make 10,008,338 triangles over 2238 × 2238 =
        // 5,008,644 vertices.
        const int n = 2237;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                grid.positions.push_back({float(j), 3 * std::sin(j * 0.05f) * std::cos(i * 0.07f), float(i)});
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // A row holds n + 1 vertices, not n. For i = 1, j = 0 the corners are a = 2238, b
                // = 2239, c = 4476 and d = 4477.
                std::uint32_t a = std::uint32_t(i * (n + 1) + j), b = a + 1, c = a + n + 1, d = c + 1;
                // Both triangles share the diagonal from a to d and run round the square in the
                // same direction, so their faces agree on a side.
                grid.triangles.push_back({a, b, d});
                grid.triangles.push_back({a, d, c});
            }
        std::printf("| wavy grid, shared vertices | %zu | %.2f |\n", grid.triangles.size(), timed(grid));
    }
    // The same triangles as a soup: three vertices of its own each (as STL gives them).
    {
        triangle_mesh soup;
        const int n = 2237;
        auto at = [&](int i, int j) { return vec3{float(j), 3 * std::sin(j * 0.05f) * std::cos(i * 0.07f), float(i)}; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // The corners go round the square, so p[2] is the grid's d and p[3] its c; the two
                // triples in tri then give the grid's {a, b, d} and {a, d, c}.
                const vec3 p[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
                const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& t : tri) {
                    // Read before the three pushes, so base is the index of this triangle's first
                    // vertex.
                    const std::uint32_t base = std::uint32_t(soup.positions.size());
                    for (int k = 0; k < 3; ++k) soup.positions.push_back(p[t[k]]);
                    soup.triangles.push_back({base, base + 1, base + 2});
                }
            }
        std::printf("| the same as a soup of triangles | %zu | %.2f |\n", soup.triangles.size(), timed(soup));
    }
    // Ten million triangles round one vertex: a cone's tip.
    {
        triangle_mesh fan;
        const std::uint32_t sides = 10'000'000;
        fan.positions.push_back({0, 0, 1});
        for (std::uint32_t i = 0; i < sides; ++i) {
            const float a = 6.2831853f * float(i) / float(sides);
            fan.positions.push_back({std::cos(a), std::sin(a), 0});
        }
        // The remainder closes the ring: the last side, i = 9,999,999, gets {0, 10000000, 1}.
        for (std::uint32_t i = 0; i < sides; ++i) fan.triangles.push_back({0, 1 + i, 1 + (i + 1) % sides});
        std::printf("| a fan round one vertex | %zu | %.2f |\n", fan.triangles.size(), timed(fan));
    }
}
