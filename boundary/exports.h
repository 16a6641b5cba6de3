#pragma once
// The module's seven entry points, which the host finds by name; each removes its own
// argument words. Words a host passes but the module never reads are named reserved.
// On 32-bit Windows they are exported as "_has_interface@8" ... "_is_resident@12".
#include <cstdint>

#include "boundary/calling_convention.h"
#include "boundary/identifiers.h"
#include "boundary/plugin_info.h"
#include "boundary/plugin_interface.h"

extern "C" {

// 1 when interface_id is plugin_interface_id (one component, at index 0), else 0.
GYROLUME_EXPORT std::int32_t GYROLUME_EXPORT_CALL has_interface(const IID* interface_id, std::int32_t reserved);

// The menu name for plugin_interface_id at index 0, else null; host_interface does not matter.
GYROLUME_EXPORT const char* GYROLUME_EXPORT_CALL get_name(const IID* interface_id, std::int32_t index,
                                                          IUnknown* host_interface, std::int32_t reserved);

// Fills out with component_uuid for plugin_interface_id at index 0, else with zeros; answers out.
GYROLUME_EXPORT uuid_record* GYROLUME_EXPORT_CALL get_uuid(uuid_record* out, const IID* interface_id,
                                                           std::int32_t index, std::int32_t reserved);

// For plugin_interface_id at index 0 stores a new main_component, counted once, at *component;
// otherwise, or when there is no memory for it, writes nothing.
GYROLUME_EXPORT void GYROLUME_EXPORT_CALL create_interface(const IID* interface_id, std::int32_t index,
                                                           plugin_interface** component,
                                                           std::int32_t reserved1, std::int32_t reserved2);

// Fills every field of out but the first; answers out.
GYROLUME_EXPORT plugin_info* GYROLUME_EXPORT_CALL get_info(plugin_info* out, std::int32_t reserved1,
                                                           std::int32_t reserved2);

// 932: every text of the module is Shift-JIS.
GYROLUME_EXPORT std::int32_t GYROLUME_EXPORT_CALL get_text_encoding(std::int32_t reserved1,
                                                                    std::int32_t reserved2);

// false: the host may unload the module.
GYROLUME_EXPORT bool GYROLUME_EXPORT_CALL is_resident(std::int32_t reserved1, std::int32_t reserved2,
                                                      std::int32_t reserved3);
}
