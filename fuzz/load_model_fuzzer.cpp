// What the model loader checks of a file before the model library reads it, on arbitrary bytes
// as a hostile model would hand them over: the first byte chooses the kind (p: PLY, g: glTF,
// b: binary glTF, m: an OBJ's material library, t: a texture), the rest is the file. Whatever
// the bytes, each check ends with the file passed or refused with a model_error or
// texture_error, within the budgets the target sets. (The model library itself is Debian's
// assimp, whose own faults are not ours to find here.)
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/model/long_references.h"
#include "host/model/declared_counts.h"
#include "host/model/model_loader.h"
#include "host/model/texture_decoding.h"

namespace {

std::string scratch_folder() {
    static std::string folder = [] {
        char name[] = "/tmp/gyrolume-model-fuzz-XXXXXX";
        if (!mkdtemp(name)) __builtin_trap();
        return std::string(name);
    }();
    static const bool removed_at_exit = [] { return std::atexit([] { std::filesystem::remove_all(folder); }) == 0; }();
    (void)removed_at_exit;
    return folder;
}

std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small budgets, so that each input is bounded in memory and time as the defaults bound a real one.
    setenv("GYROLUME_MODEL_TRIANGLES", "100000", 1);
    setenv("GYROLUME_TEXTURE_MEMORY", "16M", 1);
    setenv("GYROLUME_TEXTURE_TEXELS", "256K", 1);
    setenv("GYROLUME_TEXTURE_INFLATED_BYTES", "2M", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;
    try {
        switch (data[0]) {
            case 'p': host::check_declared_counts(write("model.ply", bytes, count), count); break;
            case 'g': host::check_declared_counts(write("model.gltf", bytes, count), count); break;
            case 'b': host::check_declared_counts(write("model.glb", bytes, count), count); break;
            case 'm': {
                write("model.mtl", bytes, count);
                const std::string model = write("model.obj", reinterpret_cast<const std::uint8_t*>("mtllib model.mtl\n"), 17);
                host::warn_of_long_references({model, false}, [](const std::string&) {});
                break;
            }
            case 't': host::decode_texture(bytes, count); break;
            default: break;
        }
    } catch (const host::model_error&) {
    } catch (const host::texture_error&) {
    }
    return 0;
}
