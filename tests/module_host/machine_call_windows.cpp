// On 32-bit Windows the callee removes its own argument words: push exactly the words the
// host would, call, and compare the stack pointer afterwards with the one before. The stack
// is put back in any case so that an unbalanced callee is reported rather than fatal.
#include "tests/module_host/machine_call.h"

namespace {

machine_answer call_machine(machine_word ecx, const void* function, const machine_word* words, int count) {
    machine_word result;
    machine_word esp_before;
    machine_word esp_after = static_cast<machine_word>(count);
    asm volatile(
        "movl %%esp, %%edi\n\t"
        "testl %%edx, %%edx\n\t"
        "jz 2f\n\t"
        "1:\n\t"
        "pushl -4(%%ebx,%%edx,4)\n\t"  // the last word first, so the first ends on top
        "decl %%edx\n\t"
        "jnz 1b\n\t"
        "2:\n\t"
        "call *%%esi\n\t"
        "movl %%esp, %%edx\n\t"
        "movl %%edi, %%esp\n\t"
        : "=a"(result), "+d"(esp_after), "=D"(esp_before), "+c"(ecx)
        : "b"(words), "S"(function)
        : "memory", "cc");
    return {result, true, static_cast<std::intptr_t>(esp_after - esp_before)};
}

}  // namespace

machine_answer call_with_words(const void* function, const machine_word* words, int count) {
    return call_machine(0, function, words, count);
}

machine_answer call_member(void* object, const void* function, const machine_word* words, int count) {
    return call_machine(reinterpret_cast<machine_word>(object), function, words, count);
}
