#pragma once
// The scene captured when no model is given: a few coloured solids on a slab, placed so that
// no two views of an orbit look alike.
#include <memory>

#include "host/scene_tree.h"

namespace host {
std::shared_ptr<triangle_mesh> make_default_scene();
}
