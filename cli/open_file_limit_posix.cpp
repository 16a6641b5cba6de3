/*
 * Raises the soft RLIMIT_NOFILE to count or the hard limit, whichever is lower, and never lowers
 * it.
 */
#include "cli/open_file_limit.h"

#include <sys/resource.h>

namespace gyrolume_cli {

std::size_t allow_open_files(std::size_t count) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return count;
    if (limit.rlim_cur >= count) return std::size_t(limit.rlim_cur);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > count ? rlim_t(count) : limit.rlim_max;
    // A refused raise reads the limit back, since the struct already holds the value asked for.
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return std::size_t(limit.rlim_cur);
}

}  // namespace gyrolume_cli
