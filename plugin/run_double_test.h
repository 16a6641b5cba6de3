#pragma once
// Stands in for the capture command in the unit tests: records how the component called it.
#include "plugin/host_services.h"

struct run_double_calls {
    int count = 0;
    host_scene* last_scene = nullptr;
};
extern run_double_calls run_double;
