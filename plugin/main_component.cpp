/*
 * Implements the operations in which the component differs from its base: destruction, the capture
 * command and its uuid.
 */
#include "plugin/main_component.h"

#include <new>

#include "capture/command.h"
#include "qtvr/object_movie_writer.h"

namespace plugin {

void* GYROLUME_MEMBER_CALL main_component::destroy(std::uint32_t flags) {
    this->~main_component();
    // Bit 0 asks for the memory as well: the last Release passes 1, while placement storage needs
    // 0.
    if (flags & 1) ::operator delete(this);
    return this;
}

void GYROLUME_MEMBER_CALL main_component::run(std::int32_t, host_scene* scene, std::int32_t) {
    capture::run_capture_command(scene, [](const char* temporary_path, const char* output_path,
                                           std::int16_t rows, std::int16_t columns) {
        // Capture receives the movie writer as a callback and learns only whether the file was
        // written.
        return qtvr::write_object_movie(temporary_path, output_path, rows, columns).written();
    });
}

uuid_record* GYROLUME_MEMBER_CALL main_component::uuid(uuid_record* out, std::int32_t) {
    *out = component_uuid();
    return out;
}

}  // namespace plugin
