#pragma once
// The module's one component: the host's table with the capture command as its run operation.
// It holds nothing but its table and the count; the host owns it through that count.
#include "boundary/plugin_interface.h"

namespace plugin {

class main_component final : public plugin_interface {
public:
    main_component() = default;

    void* GYROLUME_MEMBER_CALL destroy(std::uint32_t flags) override;
    // Runs the capture command on the host's scene; the other words are ignored.
    void GYROLUME_MEMBER_CALL run(std::int32_t ignored1, host_scene* scene, std::int32_t ignored2) override;
    // Fills out with component_uuid and answers it.
    uuid_record* GYROLUME_MEMBER_CALL uuid(uuid_record* out, std::int32_t ignored) override;

private:
    ~main_component() = default;
};

}  // namespace plugin
