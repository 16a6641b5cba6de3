#pragma once
// IUnknown, the counted base of the host's interfaces and of the module's component.
// On Windows it is the system's own; elsewhere an identical declaration of ours.
#if defined(_WIN32)
#include <unknwn.h>
#else
#include "boundary/unknown_posix.h"
#endif
