// The library entry on Windows: keeps the instance handle for the save dialog.
#include "capture/module_instance.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) capture::module_instance = instance;
    return TRUE;
}
