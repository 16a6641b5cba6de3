/*
 * Checks that the constructor run at load has stored the base address of the binary that it and
 * this test are linked into.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "capture/module_instance.h"

namespace plugin {

namespace {

void anchor() {}

TEST(library_entry, keeps_the_base_address_of_the_object_it_is_loaded_in) {
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&anchor), &info), 0);
    ASSERT_NE(info.dli_fbase, nullptr);
    EXPECT_EQ(static_cast<void*>(capture::module_instance), info.dli_fbase);
}

}  // namespace

}  // namespace plugin
