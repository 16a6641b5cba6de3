#pragma once
// The few Windows calls the module makes. On Windows they are the system's own; elsewhere a
// stand-in of ours declares the same names, types and constants, so the module's code is the
// same on both.
#if defined(_WIN32)
#include <windows.h>
#include <commdlg.h>
#else
#include "win32/windows_stand_in.h"
#endif
