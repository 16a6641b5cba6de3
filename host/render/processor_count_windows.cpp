/*
 * Counts the set bits of the process's affinity mask, falling back to 1.
 */
#include <windows.h>

#include "host/render/processor_count.h"

namespace host {

int usable_processor_count() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    // Each pass clears the lowest set bit: 1100, 1000, 0 gives 2.
    for (; process; process &= process - 1) ++count;
    return count > 0 ? count : 1;
}

}  // namespace host
