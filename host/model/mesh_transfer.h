#pragma once
// A triangle mesh as bytes, handed from the process that reads a model file to gyrolume's own.
// The reading process runs the model library on a file that may be hostile, so what it hands
// back is read by a bounded parser as any outside bytes are: every count checked against the
// budgets and against the bytes there before anything is allocated, every index checked, and a
// texture that materials share sent once and shared again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/render/triangle_mesh.h"

namespace host {

// Takes the encoded bytes in pieces, in order.
using byte_sink = std::function<void(const void* bytes, std::size_t count)>;

void encode_mesh(const triangle_mesh& mesh, const byte_sink& write);
std::uint64_t encoded_mesh_size(const triangle_mesh& mesh);

// The most bytes that a mesh within the budgets in force may take encoded (with room for its
// materials' names): a reply that claims more is refused before it is received.
std::uint64_t max_encoded_mesh_bytes();

struct decoded_mesh {
    std::shared_ptr<triangle_mesh> mesh;  // null when fault says why
    std::string fault;                    // "at byte N: what is wrong"
};

decoded_mesh decode_mesh(const std::uint8_t* bytes, std::size_t size);

}  // namespace host
