// What gyrolume reads back from the process that reads a model file, on arbitrary bytes as a
// model library gone wrong could write them: the reply taken in pieces as a pipe cuts it, and
// each mesh in it decoded. Whatever the bytes, each ends as messages, a refused reply or a
// refused mesh, within the budgets the target sets; a mesh accepted encodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/model/mesh_transfer.h"
#include "host/model/reader_reply.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small budgets, so that each input is bounded in memory as the defaults bound a real one.
    setenv("GYROLUME_MODEL_TRIANGLES", "100000", 1);
    setenv("GYROLUME_TEXTURE_MEMORY", "16M", 1);
    setenv("GYROLUME_TEXTURE_TEXELS", "256K", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::reply_reader reader;
    const auto each = [](host::reply_message& message) {
        if (message.kind != host::reply_kind::mesh) return;
        const host::decoded_mesh decoded = host::decode_mesh(message.body.data(), message.body.size());
        if (!decoded.mesh) return;
        std::string again;
        host::encode_mesh(*decoded.mesh, [&again](const void* bytes, std::size_t count) {
            again.append(static_cast<const char*>(bytes), count);
        });
        if (again.size() != message.body.size() || again.compare(0, again.size(), reinterpret_cast<const char*>(message.body.data()), again.size()) != 0)
            __builtin_trap();
    };
    // In pieces of a few bytes, as a pipe may hand them over.
    for (std::size_t at = 0; at < size && !reader.finished(); at += 7)
        if (!reader.take(data + at, std::min<std::size_t>(7, size - at), each).empty()) break;
    return 0;
}
