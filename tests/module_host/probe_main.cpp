// The native host: the probe alone.
#include "tests/module_host/probe_program.h"

int main(int argc, char** argv) {
    return run_probe_program(argc, argv, nullptr);
}
