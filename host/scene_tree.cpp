/*
 * Keeps the shapes in one vector whose index is the shape's id, and links them into a tree through
 * parent and children ids. Removal unlinks a shape and marks its subtree but erases no node, so
 * ids are not reused. Placements are held in world terms: a transform is therefore applied to
 * every descendant, and moving a shape to another parent leaves its placement alone. Parts are
 * built through two cursors, active_ and under_construction_, which create_part sets together and
 * activate, adopt_active and finish_part then work with.
 */
#include "host/scene_tree.h"

#include <algorithm>
#include <functional>

#include "host/camera_orientation.h"
#include "host/render/vector_math.h"
#include "host/host_error.h"

namespace host {

shape_id scene_tree::add_node(shape_node node) {
    node.placement = identity();
    // The vector may reallocate here, so a reference obtained from node() must not be held across
    // adding a shape.
    nodes_.push_back(std::move(node));
    shape_id id = shape_id(nodes_.size() - 1);
    attach(id, under_construction_);
    return id;
}

shape_id scene_tree::add_camera(const std::string& name, vec3 eye, vec3 target, float zoom) {
    shape_node node;
    node.name = name;
    node.kind = shape_kind::camera;
    node.eye = eye;
    node.target = target;
    node.up = default_up(eye - target);
    node.zoom = zoom;
    shape_id id = add_node(std::move(node));
    camera_order_.push_back(id);
    return id;
}

shape_id scene_tree::add_mesh(const std::string& name, std::shared_ptr<const triangle_mesh> mesh) {
    shape_node node;
    node.name = name;
    node.kind = shape_kind::mesh;
    node.mesh = std::move(mesh);
    return add_node(std::move(node));
}

void scene_tree::check_alive(shape_id id) const {
    if (id < 0 || id >= shape_id(nodes_.size())) throw host_error("no such shape");
    if (nodes_[id].removed) throw host_error("shape \"" + nodes_[id].name + "\" was removed");
}

// Checks the range only: unlike check_alive, it still answers for a removed shape.
const shape_node& scene_tree::node(shape_id id) const {
    if (id < 0 || id >= shape_id(nodes_.size())) throw host_error("no such shape");
    return nodes_[id];
}

shape_node& scene_tree::node(shape_id id) {
    if (id < 0 || id >= shape_id(nodes_.size())) throw host_error("no such shape");
    return nodes_[id];
}

std::vector<shape_id> scene_tree::all_shapes() const {
    std::vector<shape_id> order;
    // A parent comes before its children, and siblings in the order they were attached. Removed
    // shapes are not met, since remove unlinks the top of their subtree.
    std::function<void(const std::vector<shape_id>&)> visit = [&](const std::vector<shape_id>& ids) {
        for (shape_id id : ids) {
            order.push_back(id);
            visit(nodes_[id].children);
        }
    };
    visit(top_level_);
    return order;
}

shape_id scene_tree::find(const std::string& name) const {
    for (shape_id id : all_shapes())
        if (nodes_[id].name == name) return id;
    return no_shape;
}

void scene_tree::transform(shape_id id, const mat4& m) {
    check_alive(id);
    // With row vectors the right-hand factor acts last, so m applies after all earlier transforms.
    // The children get the same m because their placements are not relative to this one.
    nodes_[id].placement = multiply(nodes_[id].placement, m);
    for (shape_id child : nodes_[id].children) transform(child, m);
}

void scene_tree::remove(shape_id id) {
    // This check also protects detach, which needs the shape to be in its parent's list; after a
    // first removal it no longer is.
    check_alive(id);
    detach(id);
    std::function<void(shape_id)> mark = [&](shape_id inner) {
        nodes_[inner].removed = true;
        // A cursor left on a removed shape would let later calls build into a subtree that is out
        // of the scene.
        if (active_ == inner) active_ = no_shape;
        if (under_construction_ == inner) under_construction_ = no_shape;
        for (shape_id child : nodes_[inner].children) mark(child);
    };
    mark(id);
}

std::vector<shape_id> scene_tree::camera_objects() const {
    std::vector<shape_id> alive;
    for (shape_id id : camera_order_)
        if (!nodes_[id].removed) alive.push_back(id);
    return alive;
}

camera_view scene_tree::camera_object_view(shape_id id) const {
    check_alive(id);
    const shape_node& camera = nodes_[id];
    if (camera.kind != shape_kind::camera) throw host_error("shape \"" + camera.name + "\" is no camera");
    // Eye and target move as points; up turns as a direction, untouched by shifts, and is brought
    // back to unit length in case the placement scales.
    return {apply_to_point(camera.placement, camera.eye), apply_to_point(camera.placement, camera.target),
            unit(apply_to_direction(camera.placement, camera.up)), camera.zoom, camera.mode};
}

void scene_tree::attach(shape_id id, shape_id parent) {
    nodes_[id].parent = parent;
    (parent == no_shape ? top_level_ : nodes_[parent].children).push_back(id);
}

void scene_tree::detach(shape_id id) {
    shape_id parent = nodes_[id].parent;
    auto& siblings = parent == no_shape ? top_level_ : nodes_[parent].children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));
    nodes_[id].parent = no_shape;
}

// Walks up from inner to the top level. A shape contains itself, and no_shape is contained in
// nothing.
bool scene_tree::contains(shape_id outer, shape_id inner) const {
    for (shape_id at = inner; at != no_shape; at = nodes_[at].parent)
        if (at == outer) return true;
    return false;
}

void scene_tree::reset_active() {
    active_ = no_shape;
    under_construction_ = no_shape;
}

void scene_tree::create_part(const std::string& name) {
    shape_node node;
    node.name = name;
    node.kind = shape_kind::part;
    // Added before the cursors move, so a part created while another is under construction nests
    // inside it.
    shape_id id = add_node(std::move(node));
    active_ = id;
    under_construction_ = id;
}

void scene_tree::activate(shape_id id) {
    check_alive(id);
    active_ = id;
}

void scene_tree::adopt_active() {
    if (under_construction_ == no_shape) throw host_error("no part under construction to adopt into");
    if (active_ == no_shape) throw host_error("no active shape to adopt");
    // Adopting an ancestor of the part under construction would close a loop of parents, and the
    // walks up and down the tree would not end.
    if (contains(active_, under_construction_)) throw host_error("a part cannot adopt itself or its parent");
    // The shape keeps its world placement: placements are held in world terms.
    detach(active_);
    attach(active_, under_construction_);
}

void scene_tree::finish_part() {
    // An active shape that is no part, such as a camera just adopted, falls back to the part under
    // construction.
    shape_id part = active_ != no_shape && nodes_[active_].kind == shape_kind::part ? active_ : under_construction_;
    if (part == no_shape) throw host_error("no part under construction to finish");
    // Construction steps out to the parent only if the finished part is, or encloses, the one
    // under construction. With B open inside A, finishing B reopens A, while finishing A goes on
    // to A's parent.
    if (contains(part, under_construction_)) under_construction_ = nodes_[part].parent;
    active_ = part;
}

void scene_tree::end_change() {
    if (change_depth_ == 0) throw host_error("end of a scene change that was never begun");
    --change_depth_;
}

}  // namespace host
