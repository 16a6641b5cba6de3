#include "capture/module_instance.h"

namespace capture {

HINSTANCE module_instance;

}  // namespace capture
