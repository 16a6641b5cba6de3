/*
 * Checks the messages of two failing loads: a path where nothing exists, and a library that opens
 * but lacks the first export looked up.
 */
#include "host/plugin_module.h"

#include <gtest/gtest.h>

namespace host {
namespace {

std::string message_of(const std::string& path) {
    try {
        plugin_module module(path);
    } catch (const module_error& failure) {
        return failure.what();
    }
    return "loaded";
}

TEST(plugin_module, names_the_file_that_is_no_module) {
    // Only the start is compared, as the reason after it depends on the system.
    EXPECT_EQ(message_of("/no/such/Gyrolume10.so").rfind("/no/such/Gyrolume10.so: cannot load the module: ", 0), 0u);
    // A shared library that is no plug-in module.
    EXPECT_EQ(message_of(NOT_A_MODULE), std::string(NOT_A_MODULE) + ": not a plug-in module: it exports no has_interface");
}

}  // namespace
}  // namespace host
