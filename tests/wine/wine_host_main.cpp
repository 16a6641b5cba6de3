// The Windows host: the probe, and the version resource read back as Windows reads it.
#include "tests/module_host/probe_program.h"
#include "tests/wine/version_resource.h"

int main(int argc, char** argv) {
    return run_probe_program(argc, argv, check_version_resource);
}
