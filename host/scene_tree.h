#pragma once
// The host's scene: a tree of named shapes (parts, camera objects, triangle meshes), each with
// the placement that the transforms applied to it and to the parts around it have built up,
// and the host's notion of the active shape and the part under construction.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boundary/vector_types.h"
#include "host/render/camera_view.h"
#include "host/render/triangle_mesh.h"

namespace host {

enum class shape_kind { part, camera, mesh };

using shape_id = int;
constexpr shape_id no_shape = -1;

struct shape_node {
    std::string name;
    shape_kind kind = shape_kind::part;
    shape_id parent = no_shape;  // no_shape: the top level
    std::vector<shape_id> children;
    mat4 placement;  // local to world
    bool removed = false;
    // Camera objects: eye, target and up as created; the placement carries them.
    vec3 eye{}, target{}, up{};
    float zoom = 0;
    std::int32_t mode = parallel_mode;
    std::shared_ptr<const triangle_mesh> mesh;
};

class scene_tree {
public:
    // New shapes go into the part under construction, or to the top level when there is none.
    shape_id add_camera(const std::string& name, vec3 eye, vec3 target, float zoom);
    shape_id add_mesh(const std::string& name, std::shared_ptr<const triangle_mesh> mesh);

    // The first shape of that name in tree order, removed ones skipped; no_shape when none.
    shape_id find(const std::string& name) const;
    const shape_node& node(shape_id id) const;
    shape_node& node(shape_id id);
    const std::vector<shape_id>& top_level() const { return top_level_; }
    std::vector<shape_id> all_shapes() const;  // tree order, removed ones skipped

    // Applies m on top of the placement of the shape and of everything inside it.
    void transform(shape_id id, const mat4& m);
    // Takes the shape and its contents out of the scene.
    void remove(shape_id id);

    // Camera objects in order of creation, removed ones skipped.
    std::vector<shape_id> camera_objects() const;
    camera_view camera_object_view(shape_id id) const;

    // Building parts.
    void reset_active();
    void create_part(const std::string& name);
    void activate(shape_id id);
    void adopt_active();
    void finish_part();
    shape_id active() const { return active_; }
    shape_id under_construction() const { return under_construction_; }

    // Bracketing of a change; the depth must return to 0.
    void begin_change() { ++change_depth_; }
    void end_change();
    int change_depth() const { return change_depth_; }

private:
    shape_id add_node(shape_node node);
    void attach(shape_id id, shape_id parent);
    void detach(shape_id id);
    bool contains(shape_id outer, shape_id inner) const;
    void check_alive(shape_id id) const;

    std::vector<shape_node> nodes_;
    std::vector<shape_id> top_level_;
    std::vector<shape_id> camera_order_;
    shape_id active_ = no_shape;
    shape_id under_construction_ = no_shape;
    int change_depth_ = 0;
};

}  // namespace host
