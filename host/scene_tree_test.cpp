/*
 * Exercises the scene tree through its public calls: grouping cameras into a part, moving and
 * removing that part, composing transforms, and the errors for impossible requests. Two helpers
 * supply a shift matrix and the sequence of calls that builds a container; the tests then read the
 * results back through node, find and camera_object_view.
 */
#include "host/scene_tree.h"

#include <gtest/gtest.h>

#include "host/render/vector_math.h"
#include "host/host_error.h"

namespace host {
namespace {

mat4 translation(vec3 v) {
    mat4 m = identity();
    // Points are row vectors, so the shift sits in the last row.
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

// The sequence the capture uses to gather its cameras into one part.
shape_id group_into_container(scene_tree& tree, const std::vector<std::string>& cameras) {
    // Without the reset, the container would land inside whatever part was still under
    // construction.
    tree.reset_active();
    tree.create_part("Container");
    for (const std::string& name : cameras) {
        // An unknown name gives no_shape, which activate refuses with a host_error.
        tree.activate(tree.find(name));
        tree.adopt_active();
    }
    // The last adopted camera is still active; the container is made active again so that
    // finish_part closes it by name.
    tree.activate(tree.find("Container"));
    tree.finish_part();
    return tree.find("Container");
}

TEST(scene_tree, groups_cameras_into_a_part_that_moves_and_goes_with_them) {
    scene_tree tree;
    shape_id left = tree.add_camera("CameraL", {0, 10, 0}, {0, 0, 0}, 35);
    shape_id right = tree.add_camera("CameraR", {1, 10, 0}, {0, 0, 0}, 35);
    shape_id other = tree.add_camera("Other", {0, 0, 10}, {0, 0, 0}, 35);
    shape_id container = group_into_container(tree, {"CameraR", "CameraL"});

    EXPECT_EQ(tree.node(left).parent, container);
    EXPECT_EQ(tree.node(right).parent, container);
    EXPECT_EQ(tree.node(other).parent, no_shape);
    EXPECT_EQ(tree.under_construction(), no_shape);

    tree.transform(container, translation({5, 0, 0}));
    // The cameras started at x = 0 and x = 1, so a shift of 5 given to the container alone must
    // reach both: 5 and 6. The one outside stays at 0.
    EXPECT_FLOAT_EQ(tree.camera_object_view(left).eye.x, 5);
    EXPECT_FLOAT_EQ(tree.camera_object_view(right).eye.x, 6);
    EXPECT_FLOAT_EQ(tree.camera_object_view(other).eye.x, 0);

    // Removing the container must take its cameras along, in find as well as in camera_objects.
    tree.remove(container);
    EXPECT_EQ(tree.find("CameraL"), no_shape);
    EXPECT_EQ(tree.find("Container"), no_shape);
    EXPECT_EQ(tree.camera_objects(), std::vector<shape_id>{other});
}

TEST(scene_tree, new_shapes_go_to_the_part_under_construction_until_reset) {
    scene_tree tree;
    tree.create_part("Outer");
    shape_id inside = tree.add_camera("Inside", {0, 0, 1}, {0, 0, 0}, 35);
    tree.reset_active();
    shape_id outside = tree.add_camera("Outside", {0, 0, 1}, {0, 0, 0}, 35);
    EXPECT_EQ(tree.node(inside).parent, tree.find("Outer"));
    EXPECT_EQ(tree.node(outside).parent, no_shape);
}

TEST(scene_tree, transforms_compose_on_top_of_the_placement) {
    scene_tree tree;
    shape_id camera = tree.add_camera("C", {0, 10, 0}, {0, 0, 0}, 35);
    // A quarter turn about Z (row vectors: +X goes to +Y), then a shift: order matters.
    mat4 turn = identity();
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    tree.transform(camera, turn);
    tree.transform(camera, translation({0, 0, 3}));
    camera_view view = tree.camera_object_view(camera);
    // The eye (0, 10, 0) turns to (-10, 0, 0), and the shift then lifts it to z = 3.
    EXPECT_NEAR(view.eye.x, -10, 1e-5);
    EXPECT_NEAR(view.eye.y, 0, 1e-5);
    EXPECT_NEAR(view.eye.z, 3, 1e-5);
    EXPECT_NEAR(view.target.z, 3, 1e-5);
    // The camera above its target had the back at the top; the turn carries that along.
    EXPECT_NEAR(view.up.z, -1, 1e-5);
}

TEST(scene_tree, cameras_keep_their_order_of_creation_whatever_the_tree) {
    scene_tree tree;
    shape_id a = tree.add_camera("A", {0, 0, 1}, {0, 0, 0}, 35);
    shape_id b = tree.add_camera("B", {0, 0, 1}, {0, 0, 0}, 35);
    // Adopted as B, A, so the tree order now differs from the order of creation.
    group_into_container(tree, {"B", "A"});
    EXPECT_EQ(tree.camera_objects(), (std::vector<shape_id>{a, b}));
}

TEST(scene_tree, refuses_what_cannot_be_done) {
    scene_tree tree;
    shape_id camera = tree.add_camera("C", {0, 0, 1}, {0, 0, 0}, 35);
    tree.activate(camera);
    EXPECT_THROW(tree.adopt_active(), host_error);  // no part under construction
    // The active shape is a camera, so finish_part looks for a part under construction and finds
    // none.
    EXPECT_THROW(tree.finish_part(), host_error);
    tree.create_part("P");
    tree.activate(tree.find("P"));
    EXPECT_THROW(tree.adopt_active(), host_error);  // a part into itself
    // The node still exists after this, so the next two calls fail on its removed mark, whereas 99
    // below fails on the range.
    tree.remove(camera);
    EXPECT_THROW(tree.transform(camera, identity()), host_error);
    EXPECT_THROW(tree.activate(camera), host_error);
    EXPECT_THROW(tree.activate(99), host_error);
    EXPECT_THROW(tree.end_change(), host_error);
}

}  // namespace
}  // namespace host
