/*
 * Reads the current limit and writes it back only when count is higher, so a limit is never
 * lowered.
 */
#include "cli/open_file_limit.h"

#include <sys/resource.h>

namespace gyrolume_cli {

void allow_open_files(std::size_t count) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= count) return;
    // With a soft limit of 1024, a hard one of 4096 and a count of 5000, this asks for 4096.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > count ? rlim_t(count) : limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace gyrolume_cli
