#pragma once
// The size of every path buffer of the module, its NUL included: MAX_PATH of the Windows API,
// which the save dialog, the temporary folder and QuickTime's file specifications all keep to.
#include <cstddef>

constexpr std::size_t path_buffer_size = 260;
