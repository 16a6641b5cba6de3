/*
 * Counts the CPUs in the kernel's affinity mask, falling back on the standard library's figure.
 */
#include <sched.h>

#include <thread>

#include "host/render/processor_count.h"

namespace host {

int usable_processor_count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when it cannot tell.
    return hardware > 0 ? int(hardware) : 1;
}

}  // namespace host
