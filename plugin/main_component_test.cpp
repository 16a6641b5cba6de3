/*
 * Follows a component from creation through the exported function to its last release, and checks
 * the answers it gives on the way. The program's own operator new and delete replace the standard
 * ones, and last_freed records the latest address freed. Tests reset it just before the step they
 * watch, since any other deallocation would overwrite it.
 */
#include "plugin/main_component.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "boundary/exports.h"

// Every deallocation of this program passes here, so a test can see an object's memory freed.
namespace {
const void* last_freed = nullptr;
}
void* operator new(std::size_t size) {
    // malloc may answer null for size 0, which would look like a failure, so one byte is asked for
    // instead.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // create_interface allocates through this form, so it must also use malloc to match the free
    // below.
    return std::malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept {
    last_freed = memory;
    std::free(memory);
}
// The compiler may choose the sized form, so it forwards and the address is still recorded.
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace plugin {
namespace {

plugin_interface* create_component() {
    plugin_interface* component = nullptr;
    create_interface(&plugin_interface_id, 0, &component, 0, 0);
    return component;
}

TEST(main_component, counts_one_two_one_zero_and_the_last_release_frees_it) {
    plugin_interface* component = create_component();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->reference_count(), 1u);
    EXPECT_EQ(component->AddRef(), 2u);
    last_freed = nullptr;
    EXPECT_EQ(component->Release(), 1u);
    EXPECT_EQ(last_freed, nullptr);
    EXPECT_EQ(component->Release(), 0u);
    // Compares addresses only; the object is gone and must not be read.
    EXPECT_EQ(last_freed, component);
}

TEST(main_component, each_creation_is_a_fresh_object) {
    plugin_interface* first = create_component();
    plugin_interface* second = create_component();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST(main_component, destroy_frees_only_when_asked) {
    // Stack storage must never reach operator delete, so destroy(0) may run the destructor but not
    // free. The returned address is still that of the storage.
    alignas(main_component) unsigned char storage[sizeof(main_component)];
    main_component* component = new (storage) main_component;
    last_freed = nullptr;
    EXPECT_EQ(component->destroy(0), storage);
    EXPECT_EQ(last_freed, nullptr);
}

TEST(main_component, query_interface_refuses_everything_and_writes_nothing) {
    plugin_interface* component = create_component();
    ASSERT_NE(component, nullptr);
    const IID unknown_id = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};  // IUnknown's
    IID zero_id;
    std::memset(&zero_id, 0, sizeof zero_id);
    // Even the plugin interface's own identifier is refused, so a host cannot obtain a second
    // reference this way.
    for (const IID* id : {&plugin_interface_id, &unknown_id, static_cast<const IID*>(&zero_id)}) {
        // Starts as a non-null address, so that writing null on refusal would also be noticed.
        void* result = &zero_id;
        EXPECT_EQ(component->QueryInterface(*id, &result), static_cast<HRESULT>(0x80004002));
        EXPECT_EQ(result, &zero_id);
    }
    // A refused query must not take a reference, or the Release below would leave the object
    // alive.
    EXPECT_EQ(component->reference_count(), 1u);
    component->Release();
}

TEST(main_component, uuid_fills_the_record_and_answers_it) {
    plugin_interface* component = create_component();
    ASSERT_NE(component, nullptr);
    uuid_record record;
    std::memset(record.bytes, 0xCC, 16);
    EXPECT_EQ(component->uuid(&record, 0), &record);
    const uuid_record expected = component_uuid();
    EXPECT_EQ(std::memcmp(record.bytes, expected.bytes, 16), 0);
    component->Release();
}

TEST(main_component, is_valid_answers_true) {
    plugin_interface* component = create_component();
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->is_valid());
    component->Release();
}

}  // namespace
}  // namespace plugin
