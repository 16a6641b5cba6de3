// Model loading of arbitrary bytes, as a hostile model file would hand them over: the first
// byte chooses the format (o: OBJ, p: PLY, g: glTF, b: binary glTF, s: STL), the rest is the
// file. Whatever the bytes, loading ends with a mesh or a model_error, within the budgets.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "host/model/model_loader.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small budgets, so that each input is bounded in memory and time as the defaults bound a real one.
    setenv("GYROLUME_MODEL_TRIANGLES", "100000", 1);
    setenv("GYROLUME_TEXTURE_MEMORY", "16M", 1);
    setenv("GYROLUME_TEXTURE_TEXELS", "256K", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::map<char, const char*> extensions = {
        {'o', ".obj"}, {'p', ".ply"}, {'g', ".gltf"}, {'b', ".glb"}, {'s', ".stl"}};
    if (size < 1) return 0;
    auto extension = extensions.find(char(data[0]));
    if (extension == extensions.end()) return 0;
    const std::string path = scratch_folder() + "/model" + extension->second;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                   std::streamsize(size - 1));
    host::model_load_options options;
    options.warn = [](const std::string&) {};
    try {
        host::load_model(path, options);
    } catch (const host::model_error&) {
    }
    return 0;
}
