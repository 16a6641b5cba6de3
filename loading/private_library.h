#pragma once
// gyrolume's own shared libraries that stand between a command and a large outside library
// (libavcodec's stack, assimp): each is loaded the first time a command needs it, by its path in
// gyrolume's private folder, so that the commands which never need it never map what it links.
#include <string>

namespace loading {

// What to load: the library's file name, its one exported entry, and the Debian packages that
// provide what it links, named when it cannot be loaded.
struct private_library {
    const char* file;
    const char* entry;
    const char* packages;
};

// The folder of gyrolume's private libraries: $GYROLUME_LIBRARY_DIR when set (the build's own
// tests); otherwise beside the running executable when the module is there, as the build leaves
// them; otherwise where the install puts them relative to the executable. Empty where the
// executable's own path cannot be known (no /proc, as in some sandboxes and chroots): nothing is
// then taken from any folder, least of all the current one, where anyone may have put a program.
std::string private_library_folder();

// Why private_library_folder() is empty, in words that say what to do.
extern const char* const unknown_library_folder;

// Loads the library once per process and calls its entry, `const void* entry()`, which returns
// the address of what it serves; null, with `failure` naming the file, the reason and the
// packages, when it cannot be loaded.
const void* load_private_library(const private_library& library, std::string& failure);

// As load_private_library, for a library serving a record whose `version` must be this build's:
// null, with `failure` saying so, when the file is of another build.
template <typename Served>
const Served* load_private_library_of(const private_library& library, int version, std::string& failure) {
    const auto* served = static_cast<const Served*>(load_private_library(library, failure));
    if (served && served->version != version) {
        failure = private_library_folder() + "/" + library.file + " is of another build of gyrolume";
        return nullptr;
    }
    return served;
}

}  // namespace loading
