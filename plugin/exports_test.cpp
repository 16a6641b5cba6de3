/*
 * Calls the entry points directly and checks their answers to the accepted request, to other
 * indexes and to identifiers that are null or one byte off. Records start out filled with 0xCC, so
 * that a byte left unwritten can be told from one written as zero. Pointers that have to be
 * ignored or left alone carry non-null markers for the same reason.
 */
#include "boundary/exports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace plugin {

namespace {

// Flipping the bits of the last byte alone also catches a comparison that stops before the end of
// the id.
IID differing_in_last_byte() {
    IID id = plugin_interface_id;
    id.Data4[7] ^= 0xFF;
    return id;
}

TEST(exports, has_interface_answers_one_only_for_the_plugin_interface) {
    const IID other = differing_in_last_byte();
    EXPECT_EQ(has_interface(&plugin_interface_id, 0), 1);
    EXPECT_EQ(has_interface(&plugin_interface_id, 5), 1);
    EXPECT_EQ(has_interface(&other, 0), 0);
    EXPECT_EQ(has_interface(nullptr, 0), 0);
}

TEST(exports, get_name_answers_the_menu_name_whatever_the_host_interface) {
    const char* name = get_name(&plugin_interface_id, 0, nullptr, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Gyrolume ...");
    IUnknown* some_interface = reinterpret_cast<IUnknown*>(&name);
    // EXPECT_EQ on two const char pointers compares addresses, so the very same string has to come
    // back. The marker is no real interface, and a call through it would be undefined behaviour.
    EXPECT_EQ(get_name(&plugin_interface_id, 0, some_interface, 0), name);
    EXPECT_EQ(get_name(&plugin_interface_id, 0, reinterpret_cast<IUnknown*>(~std::uintptr_t{0}), 3), name);
}

TEST(exports, get_name_answers_null_for_another_index_or_identifier) {
    const IID other = differing_in_last_byte();
    EXPECT_EQ(get_name(&plugin_interface_id, 1, nullptr, 0), nullptr);
    // The index is signed, so values below zero must be refused as well.
    EXPECT_EQ(get_name(&plugin_interface_id, -1, nullptr, 0), nullptr);
    EXPECT_EQ(get_name(&other, 0, nullptr, 0), nullptr);
    EXPECT_EQ(get_name(nullptr, 0, nullptr, 0), nullptr);
}

TEST(exports, get_uuid_fills_the_component_uuid_for_index_zero) {
    uuid_record record;
    // None of the expected bytes is 0xCC, so a skipped byte fails the comparison.
    std::memset(record.bytes, 0xCC, 16);
    EXPECT_EQ(get_uuid(&record, &plugin_interface_id, 0, 0), &record);
    const std::uint8_t expected[16] = {0xA3, 0xAC, 0x59, 0x70, 0x0E, 0x46, 0xA9, 0xBC,
                                       0x8C, 0xFB, 0x9E, 0x89, 0x00, 0xEC, 0xF1, 0x54};
    EXPECT_EQ(std::memcmp(record.bytes, expected, 16), 0);
}

TEST(exports, get_uuid_fills_zeros_otherwise) {
    const IID other = differing_in_last_byte();
    struct request {
        const IID* id;
        std::int32_t index;
    };
    // Each request breaks one condition and keeps the other: a wrong index, a wrong id, then a
    // null id.
    for (const request& r : {request{&plugin_interface_id, 1}, request{&other, 0}, request{nullptr, 0}}) {
        uuid_record record;
        std::memset(record.bytes, 0xCC, 16);
        EXPECT_EQ(get_uuid(&record, r.id, r.index, 0), &record);
        const std::uint8_t zeros[16] = {};
        EXPECT_EQ(std::memcmp(record.bytes, zeros, 16), 0) << "index " << r.index;
    }
}

TEST(exports, create_interface_leaves_the_host_pointer_for_another_index_or_identifier) {
    const IID other = differing_in_last_byte();
    int host_value = 0;
    // A non-null marker shows up a refusal that clears the pointer, which a null starting value
    // would hide.
    plugin_interface* const untouched = reinterpret_cast<plugin_interface*>(&host_value);
    plugin_interface* component = untouched;
    create_interface(&plugin_interface_id, 1, &component, 0, 0);
    EXPECT_EQ(component, untouched);
    create_interface(&other, 0, &component, 0, 0);
    EXPECT_EQ(component, untouched);
    create_interface(nullptr, 0, &component, 0, 0);
    EXPECT_EQ(component, untouched);
}

TEST(exports, get_info_writes_nine_fields_and_leaves_the_first) {
    plugin_info info;
    std::memset(&info, 0xCC, sizeof info);
    EXPECT_EQ(get_info(&info, 0, 0), &info);
    // The fill put 0xCC in each of the four bytes, so the untouched field reads 0xCCCCCCCC.
    EXPECT_EQ(info.kept_by_host, static_cast<std::int32_t>(0xCCCCCCCC));
    EXPECT_EQ(info.unknown_number, 430196);
    EXPECT_EQ(info.major_version, 2);  // the module's own, whatever the release's
    EXPECT_EQ(info.unknown_zero_1, 0);
    EXPECT_EQ(info.unknown_zero_2, 0);
    EXPECT_EQ(info.unknown_zero_3, 0);
    EXPECT_STREQ(info.base_name, "Gyrolume10");
    EXPECT_STREQ(info.unknown_text_1, "NORVANE");
    EXPECT_STREQ(info.unknown_text_2, "NORVANE");
    // "QTVRオブジェクトを作成するプラグイン" in code page 932.
    EXPECT_EQ(std::string(info.description),
              "QTVR\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x82\xf0\x8d\xec\x90\xac\x82\xb7\x82\xe9"
              "\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93");
}

TEST(exports, text_encoding_is_shift_jis_and_the_module_is_not_resident) {
    EXPECT_EQ(get_text_encoding(0, 0), 932);
    EXPECT_FALSE(is_resident(0, 0, 0));
}

}  // namespace

}  // namespace plugin
