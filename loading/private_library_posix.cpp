/*
 * Finds the folder of the private libraries, opens a library there with dlopen and keeps the
 * outcome, success or failure, in a process-wide map keyed by file name. Later calls for that name
 * copy the kept outcome without touching the disk, so a changed environment variable or a newly
 * installed package has no effect until the process restarts.
 */
#include "loading/private_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace loading {

namespace {

struct loaded {
    const void* served = nullptr;
    std::string failure;
};

}  // namespace

const char* const unknown_library_folder =
    "the folder of gyrolume's own libraries and programs cannot be known here: /proc/self/exe, the running "
    "program's path, cannot be read; set GYROLUME_LIBRARY_DIR to that folder";

std::string private_library_folder() {
    if (const char* chosen = std::getenv("GYROLUME_LIBRARY_DIR"); chosen && *chosen) return chosen;
    char self[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    const std::string path(self, std::size_t(length));
    // Keeps the slash: "/a/bin/tool" gives "/a/bin/", to which names are appended directly. The
    // return below drops it, since callers add their own.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (access((folder + "Gyrolume10.so").c_str(), F_OK) == 0) return folder.substr(0, folder.size() - 1);
    const std::string installed = folder + GYROLUME_MODULE_FROM_EXECUTABLE;
    char resolved[PATH_MAX];
    // realpath fails on a path that does not exist; the unresolved one still lets the failure
    // message name where it looked.
    return realpath(installed.c_str(), resolved) ? resolved : installed;
}

const void* load_private_library(const private_library& library, std::string& failure) {
    static std::mutex guard;
    static std::map<std::string, loaded> done;  // by file name: dlopen is once per process anyway
    // Held through dlopen and the entry call, so an entry must not call back into this function.
    std::lock_guard<std::mutex> lock(guard);
    auto found = done.find(library.file);
    if (found == done.end()) {
        loaded outcome;
        const std::string folder = private_library_folder();
        const std::string path = folder + "/" + library.file;
        struct stat status;
        // dlopen would wait forever on a FIFO.
        if (folder.empty()) {
            // Tested first, because an empty folder would turn the path into "/" plus the file
            // name, in the root directory.
            outcome.failure = std::string(library.file) + " is not loaded: " + unknown_library_folder;
        } else if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            outcome.failure = path + " is missing: it comes with gyrolume and needs the Debian packages " + library.packages;
        } else if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using entry_function = const void* (*)();
            auto entry = reinterpret_cast<entry_function>(dlsym(handle, library.entry));
            // The handle is never closed, which keeps the served address valid.
            if (entry) outcome.served = entry();
            else outcome.failure = path + ": exports no " + library.entry;
        } else {
            // dlerror clears its message once read, hence the single call.
            const char* reason = dlerror();
            outcome.failure = (reason ? std::string(reason) : path + ": cannot be loaded") + ": install the Debian packages " +
                              library.packages;
        }
        found = done.emplace(library.file, std::move(outcome)).first;
    }
    // Assigned on success too, which empties any older text in the caller's string.
    failure = found->second.failure;
    return found->second.served;
}

}  // namespace loading
