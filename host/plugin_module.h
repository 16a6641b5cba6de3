#pragma once
// Loads a plug-in module the way the host does: by its exports, never by its insides. The
// host asks whether the module serves the plug-in interface, takes the menu name, creates
// the component, runs it through its table of operations and releases it.
#include <stdexcept>
#include <string>

#include "boundary/host_services.h"

namespace host {

struct module_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class plugin_module {
public:
    // Throws module_error naming the file when it cannot be loaded or is no plug-in module.
    explicit plugin_module(const std::string& path);
    ~plugin_module();
    plugin_module(const plugin_module&) = delete;
    plugin_module& operator=(const plugin_module&) = delete;

    // The menu text, converted from the module's text encoding to UTF-8.
    const std::string& menu_name() const { return menu_name_; }
    // The version the module carries in its version note; "" when it carries none.
    const std::string& version() const { return version_; }
    // Creates the component, runs its command with the scene, and releases it on every path.
    // Whatever the command throws passes on.
    void run_command(host_scene* scene);

private:
    void* library_ = nullptr;
    std::string path_;
    std::string menu_name_;
    std::string version_;
    void* has_interface_ = nullptr;
    void* get_name_ = nullptr;
    void* create_interface_ = nullptr;
    void* get_text_encoding_ = nullptr;
};

// The module that belongs with the running executable: Gyrolume10.so beside it, as the build
// leaves them, or where the install puts it relative to the executable. Throws module_error
// where the executable's path cannot be known (no /proc).
std::string default_module_path();

}  // namespace host
