#pragma once
// Small PLY files for the tests of model reading: a tetrahedron in binary, whole or cut.
#include <string>

namespace model_forge {

// Four vertices and four faces, little-endian.
inline std::string binary_ply() {
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                        "property float z\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n";
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bytes.append(reinterpret_cast<const char*>(positions), sizeof positions);
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& face : faces) {
        bytes += char(3);
        bytes.append(reinterpret_cast<const char*>(face), sizeof face);
    }
    return bytes;
}

// The same cut within its faces, on which Debian's assimp 5.2 dies by SIGSEGV.
inline std::string ply_that_crashes_assimp() { return binary_ply().substr(0, 175); }

}  // namespace model_forge
