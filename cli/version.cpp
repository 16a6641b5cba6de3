/*
 * Puts the program's version on the first line and the module's on the second; if the module
 * cannot be loaded, the failure's message takes its place.
 */
#include "cli/version.h"

#include "host/plugin_module.h"
#include "boundary/version.h"

namespace gyrolume_cli {

std::string version_text() {
    std::string text = "gyrolume " GYROLUME_VERSION "\n";
    try {
        const std::string path = host::default_module_path();
        host::plugin_module module(path);
        text += "module " + path + " " + (module.version().empty() ? "(no version note)" : module.version());
    } catch (const host::module_error& failure) {
        text += failure.what();
    }
    return text;
}

}  // namespace gyrolume_cli
