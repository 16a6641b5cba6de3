#include "capture/module_instance.h"

HINSTANCE module_instance;
