#pragma once
// The module's own version, which its host and Windows read: get_info's major version, the
// version resource and the native module's version note. It stays 2.0.0.0 whatever the
// release's version (boundary/version.h), as hosts know the module by it.
#define GYROLUME_MODULE_VERSION_MAJOR 2
#define GYROLUME_MODULE_VERSION_MINOR 0
#define GYROLUME_MODULE_VERSION_PATCH 0
// Four parts, as a Windows version resource gives it.
#define GYROLUME_MODULE_VERSION "2.0.0.0"
