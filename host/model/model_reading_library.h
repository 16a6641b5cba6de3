#pragma once
// What gyrolume asks of assimp: a model file read into one mesh, and the formats it knows. assimp
// lives in libgyrolume_model_reading.so, loaded at first need (host/model/model_reading.h), so
// that the commands which read no model file never map it. Both sides are built by the same
// compiler from this one header; `version` changes with any change to it.
#include <memory>
#include <string>
#include <vector>

#include "host/model/model_loader.h"

namespace host {

struct model_reading_library {
    int version = 0;
    // "" and the mesh, or "path: what is wrong".
    std::string (*load)(const std::string& path, const model_load_options& options,
                        std::shared_ptr<triangle_mesh>& out) = nullptr;
    std::vector<std::string> (*extensions)() = nullptr;
};

constexpr int model_reading_version = 3;
// The one symbol the library exports: `const void* gyrolume_model_reading()`, a
// `const model_reading_library*`.
constexpr const char* model_reading_entry = "gyrolume_model_reading";
constexpr const char* model_reading_file = "libgyrolume_model_reading.so";
// The program that reads a model file in a process of its own, beside the library.
constexpr const char* model_reader_file = "gyrolume-model-reader";

}  // namespace host
