/*
 * Answers a plug-in host's questions about one component: whether an interface is offered, the
 * component's name and identifier, and a new instance on request. Requests for the name, the
 * identifier or an instance pass the same test, the plug-in's interface id with index 0. A refused
 * one gets null, a zeroed identifier or an untouched pointer, depending on the entry point. The
 * other details are constants that do not depend on the arguments.
 */
#include "boundary/exports.h"

#include <cstring>
#include <new>

#include "boundary/module_version.h"
#include "plugin/main_component.h"

namespace plugin {
namespace {

bool serves(const IID* interface_id, std::int32_t index) {
    return is_plugin_interface_id(interface_id) && index == 0;
}

// "QTVRオブジェクトを作成するプラグイン" in code page 932.
constexpr const char description_text[] =
    "QTVR\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x82\xf0\x8d\xec\x90\xac\x82\xb7\x82\xe9"
    "\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93";

}  // namespace
}  // namespace plugin

// The entry points keep the names the host looks up, outside any namespace.
extern "C" {

// The index plays no part here: index 5 with the plug-in's id still answers 1.
std::int32_t GYROLUME_EXPORT_CALL has_interface(const IID* interface_id, std::int32_t) {
    return is_plugin_interface_id(interface_id) ? 1 : 0;
}

const char* GYROLUME_EXPORT_CALL get_name(const IID* interface_id, std::int32_t index, IUnknown*, std::int32_t) {
    return plugin::serves(interface_id, index) ? "Gyrolume ..." : nullptr;
}

uuid_record* GYROLUME_EXPORT_CALL get_uuid(uuid_record* out, const IID* interface_id, std::int32_t index,
                                           std::int32_t) {
    if (plugin::serves(interface_id, index)) {
        *out = component_uuid();
    } else {
        std::memset(out->bytes, 0, sizeof out->bytes);
    }
    return out;
}

void GYROLUME_EXPORT_CALL create_interface(const IID* interface_id, std::int32_t index,
                                           plugin_interface** component, std::int32_t, std::int32_t) {
    if (!plugin::serves(interface_id, index)) return;
    plugin::main_component* created = new (std::nothrow) plugin::main_component;
    // Without memory, as on a refused request, *component keeps the value the host put there.
    if (created == nullptr) return;
    // The host receives one counted reference and gives it up with Release, which calls destroy at
    // zero.
    created->AddRef();
    *component = created;
}

plugin_info* GYROLUME_EXPORT_CALL get_info(plugin_info* out, std::int32_t, std::int32_t) {
    // The structure's first field is left as the host set it.
    out->unknown_number = 430196;
    out->major_version = GYROLUME_MODULE_VERSION_MAJOR;
    out->unknown_zero_1 = 0;
    out->unknown_zero_2 = 0;
    out->unknown_zero_3 = 0;
    out->base_name = "Gyrolume10";
    out->unknown_text_1 = "NORVANE";
    out->unknown_text_2 = "NORVANE";
    out->description = plugin::description_text;
    return out;
}

std::int32_t GYROLUME_EXPORT_CALL get_text_encoding(std::int32_t, std::int32_t) {
    return 932;
}

bool GYROLUME_EXPORT_CALL is_resident(std::int32_t, std::int32_t, std::int32_t) {
    return false;
}
}
