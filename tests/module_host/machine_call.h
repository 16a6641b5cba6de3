#pragma once
// Calls an entry of the module as a host's machine code does, by address, with the argument
// words a host pushes, so the callee's own idea of its arguments is what is tested.
#include <cstdint>

using machine_word = std::uintptr_t;

struct machine_answer {
    machine_word result;      // the result register (eax, rax)
    bool stack_checked;       // whether the platform lets the callee remove its arguments
    std::intptr_t stack_left; // bytes the stack moved across the call; 0 when balanced
};

// An export, or one of IUnknown's entries with the object as the first word.
machine_answer call_with_words(const void* function, const machine_word* words, int count);
// A member operation: the object in ecx on 32-bit Windows, the first argument elsewhere.
machine_answer call_member(void* object, const void* function, const machine_word* words, int count);

// The function at a position of an object's table.
inline const void* table_entry(void* object, int position) {
    return (*static_cast<const void* const* const*>(object))[position];
}
