#pragma once
// Model files read through the model-reading library, loaded the first time a model is read.
#include <memory>
#include <string>
#include <vector>

#include "host/model/model_loader.h"

namespace host {

// As load_model; throws model_error also when the library cannot be loaded, naming the Debian
// package that provides it.
std::shared_ptr<triangle_mesh> read_model(const std::string& path, const model_load_options& options = {});

// As model_extensions; throws model_error when the library cannot be loaded.
std::vector<std::string> readable_model_extensions();

}  // namespace host
