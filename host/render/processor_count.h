#pragma once
// The number of processors this process may run on (its affinity mask, so that taskset
// limits the renderer's threads too); at least 1.
namespace host {
int usable_processor_count();
}
