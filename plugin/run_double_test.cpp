/*
 * Counts calls to run and keeps the latest scene pointer.
 */
#include "plugin/run_double_test.h"

#include "capture/capture_command.h"

run_double_calls run_double;

void run(host_scene* scene) {
    ++run_double.count;
    run_double.last_scene = scene;
}
