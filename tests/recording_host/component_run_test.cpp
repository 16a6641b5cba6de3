// The component's run operation is the capture command, on the scene the host hands it.
#include <gtest/gtest.h>

#include "plugin/main_component.h"
#include "tests/recording_host/capture_fixture.h"

namespace {

using component_run_test = capture_test;

TEST_F(component_run_test, run_hands_the_scene_to_the_command) {
    plugin_interface* component = new plugin::main_component;
    component->AddRef();
    host.answers.confirm = false;
    component->run(7, host.scene(), 9);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls[0].name, "scene.create_dialog");
    EXPECT_EQ(host.calls.back().name, "dialog.Release");
    EXPECT_TRUE(host.reference_faults().empty()) << ::testing::PrintToString(host.reference_faults());
    EXPECT_EQ(component->Release(), 0u);
}

}  // namespace
