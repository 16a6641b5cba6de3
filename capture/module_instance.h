#pragma once
// The module's instance handle, stored by the library entry when the module is loaded and
// handed to the save dialog.
#include "win32/windows_api.h"

namespace capture {

extern HINSTANCE module_instance;

}  // namespace capture
