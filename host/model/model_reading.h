#pragma once
// Model files read in a process of gyrolume's own, gyrolume-model-reader, which loads the
// model-reading library (and so assimp) the first time a model is read. Whatever the model
// library does with a hostile file there (abort, crash, loop, run out of memory), gyrolume
// itself goes on, with a message that names the file and the cause.
#include <memory>
#include <string>
#include <vector>

#include "host/model/model_loader.h"

namespace host {

// As load_model, the file read by gyrolume-model-reader, with warnings and progress told as
// they come; throws model_error also when the reader or its library cannot be had (naming the
// Debian package that provides it), when the reader dies or takes more than its budgets, and
// when what it hands back is not a mesh within the budgets.
std::shared_ptr<triangle_mesh> read_model(const std::string& path, const model_load_options& options = {});

// As load_model, in this process, through the model-reading library loaded at first need: what
// gyrolume-model-reader does. Throws model_error also when the library cannot be loaded.
std::shared_ptr<triangle_mesh> read_model_in_this_process(const std::string& path, const model_load_options& options = {});

// As model_extensions; throws model_error when the library cannot be loaded.
std::vector<std::string> readable_model_extensions();
// The same, asked of gyrolume-model-reader, so that this process never loads the library.
std::vector<std::string> model_extensions_from_reader();

}  // namespace host
