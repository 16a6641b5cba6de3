#pragma once
// How the host calls across the boundary on 32-bit Windows, as a Windows C++ compiler lays out
// the host's declarations: each export removes its own argument words (stdcall), and each
// table entry other than IUnknown's takes the object in ecx and removes its own argument
// words (thiscall). Other systems have one calling convention for both.
#if defined(_WIN32)
#define GYROLUME_EXPORT_CALL __stdcall
#define GYROLUME_MEMBER_CALL __thiscall
#define GYROLUME_EXPORT
#else
#define GYROLUME_EXPORT_CALL
#define GYROLUME_MEMBER_CALL
// The version script lists the exports too; this keeps them visible under -fvisibility=hidden.
#define GYROLUME_EXPORT __attribute__((visibility("default")))
#endif
