/*
 * Loads a plug-in module as a shared library, looks up its four exports by name and runs its
 * command on a scene. The constructor makes the checks, so run_command can rely on the library
 * being loaded and the addresses being set. The library stays loaded until the destructor, and
 * run_command releases its component before it returns, while the component's code is still there.
 * Separately, default_module_path looks for the module starting from the running program's own
 * folder.
 */
#include "host/plugin_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "boundary/exports.h"
#include "host/shift_jis.h"
#include "host/version_note_reader.h"
#include "quicktime/file.h"

namespace host {

namespace {

void* entry(void* library, const char* name, const std::string& path) {
    void* address = dlsym(library, name);
    if (!address) throw module_error(path + ": not a plug-in module: it exports no " + name);
    return address;
}

}  // namespace

plugin_module::plugin_module(const std::string& path) : path_(path) {
    // dlopen would wait forever on a FIFO.
    if (std::string what = quicktime::not_regular_file(path); !what.empty())
        throw module_error(path + ": cannot load the module: " + what + ", not a regular file");
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a command; RTLD_LOCAL
    // keeps the module's symbols from resolving references in libraries loaded later.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* reason = dlerror();
        throw module_error(path + ": cannot load the module: " + (reason ? reason : "unknown reason"));
    }
    try {
        has_interface_ = entry(library_, "has_interface", path);
        get_name_ = entry(library_, "get_name", path);
        create_interface_ = entry(library_, "create_interface", path);
        get_text_encoding_ = entry(library_, "get_text_encoding", path);
        auto has = reinterpret_cast<decltype(&has_interface)>(has_interface_);
        if (has(&plugin_interface_id, 0) < 1) throw module_error(path + ": the module serves no plug-in interface");
        auto name = reinterpret_cast<decltype(&get_name)>(get_name_);
        const char* text = name(&plugin_interface_id, 0, nullptr, 0);
        if (!text) throw module_error(path + ": the module names no command");
        auto encoding = reinterpret_cast<decltype(&get_text_encoding)>(get_text_encoding_);
        // Code page 932 is Shift JIS; text under any other value is taken as it comes.
        menu_name_ = encoding(0, 0) == 932 ? shift_jis_to_utf8(text) : text;
        version_ = read_version_note(library_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the library is
        // closed here.
        dlclose(library_);
        throw;
    }
}

plugin_module::~plugin_module() { dlclose(library_); }

// The component's type information stays inside the module, so the sanitizer's check of the
// dynamic type cannot apply to calls through its table.
__attribute__((no_sanitize("vptr"))) void plugin_module::run_command(host_scene* scene) {
    // Stays null unless create sets it, and that alone decides below whether there is a component
    // to run.
    plugin_interface* component = nullptr;
    auto create = reinterpret_cast<decltype(&create_interface)>(create_interface_);
    create(&plugin_interface_id, 0, &component, 0, 0);
    if (!component) throw module_error(path_ + ": the module made no component");
    try {
        component->run(0, scene, 0);
    } catch (...) {
        component->Release();
        throw;
    }
    component->Release();
}

std::string default_module_path() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // A bare name would have the loader search its paths, the current folder among them.
    if (length <= 0)
        throw module_error("the module's folder cannot be known here: /proc/self/exe, the running program's path, "
                           "cannot be read; give the module's path with --module");
    // readlink writes no terminating null, so the length it returned ends the string.
    std::string path(self, std::size_t(length));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string beside = folder + "Gyrolume10.so";
    if (access(beside.c_str(), F_OK) == 0) return beside;
    const std::string installed = folder + GYROLUME_MODULE_FROM_EXECUTABLE "/Gyrolume10.so";
    char resolved[PATH_MAX];
    // realpath fails when the file is not there; the unresolved path is then returned, and the
    // loading error can name it.
    return realpath(installed.c_str(), resolved) ? resolved : installed;
}

}  // namespace host
