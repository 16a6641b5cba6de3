// gyrolume-model-reader [--parent PID] [--memory-limit WORDS] [--allow-outside-references] -- MODEL:
// reads one model file through the model-reading library and answers on descriptor 3, as
// reader_reply.h says, for gyrolume, which starts it (model_reading.h) and names itself as PID,
// and says the limit its address space is held to in WORDS. Whatever the model library does
// here ends only this process. gyrolume-model-reader --extensions: the file name extensions the
// model library reads, one a line, which gyrolume asks here so as never to load it itself.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "budgets/budgets.h"
#include "host/model/model_reading.h"
#include "host/model/reader_reply.h"

namespace {

constexpr int reply_descriptor = 3;

// The failure said when an allocation fails under the address-space limit, made before the
// read, since nothing can be allocated then.
std::string out_of_memory_reply;

void on_out_of_memory() {
    struct rlimit limited;
    if (getrlimit(RLIMIT_AS, &limited) != 0 || limited.rlim_cur == RLIM_INFINITY) throw std::bad_alloc();
    for (std::size_t done = 0; done < out_of_memory_reply.size();) {
        const ssize_t wrote = write(reply_descriptor, out_of_memory_reply.data() + done, out_of_memory_reply.size() - done);
        if (wrote <= 0) break;
        done += std::size_t(wrote);
    }
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--extensions") == 0) {
        try {
            for (const std::string& extension : host::readable_model_extensions()) std::printf("%s\n", extension.c_str());
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return 1;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    bool outside = false;
    long parent = 0;
    std::string memory_limit;
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        if (std::strcmp(argv[at], "--allow-outside-references") == 0) outside = true;
        else if (std::strcmp(argv[at], "--parent") == 0 && at + 1 < argc) parent = std::strtol(argv[++at], nullptr, 10);
        else if (std::strcmp(argv[at], "--memory-limit") == 0 && at + 1 < argc) memory_limit = argv[++at];
        else at = argc;
    }
    if (at + 2 != argc || parent < 0) {
        std::fprintf(stderr, "usage: gyrolume-model-reader [--parent PID] [--memory-limit WORDS] "
                             "[--allow-outside-references] -- MODEL\n");
        return 2;
    }
    // Ends with gyrolume, should gyrolume end before it: nothing would read the reply. Should it
    // have ended before the request was made, the parent is another process already.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent != 0 && getppid() != pid_t(parent)) return 1;
    const std::string path = argv[at + 1];
    host::reply_writer reply(reply_descriptor);
    try {
        out_of_memory_reply = host::reply_bytes(
            host::reply_kind::failure,
            path + ": reading the model needs " +
                (memory_limit.empty() ? budgets::over(budgets::model_reading_memory) : "more than " + memory_limit));
        std::set_new_handler(on_out_of_memory);
        host::model_load_options options;
        options.allow_outside_references = outside;
        options.warn = [&reply](const std::string& warning) { reply.warning(warning); };
        // Told when the percent read changes: the model library may tell it for every line it reads.
        int told = -2;
        options.progress = [&reply, &told](float share) {
            const int percent = share >= 0 && share <= 1 ? int(share * 100) : -1;
            if (percent != told) reply.progress(share);
            told = percent;
        };
        reply.mesh(*host::read_model_in_this_process(path, options));
    } catch (const std::exception& failure) {
        reply.failure(failure.what());
    }
    return 0;
}
