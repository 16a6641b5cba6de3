// The library entry elsewhere: at load the module keeps its base address, which is what a
// Windows instance handle is.
#include <dlfcn.h>

#include "capture/module_instance.h"

namespace plugin {

namespace {

__attribute__((constructor)) void keep_module_instance() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&keep_module_instance), &info) != 0) {
        capture::module_instance = static_cast<HINSTANCE>(info.dli_fbase);
    }
}

}  // namespace

}  // namespace plugin
