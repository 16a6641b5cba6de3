// On the native ABI the caller removes the arguments, so only the answers can be checked;
// every word travels in a full register.
#include "tests/module_host/machine_call.h"

#include <stdexcept>

namespace {

// Each argument is a machine_word, so the function type has as many full-width parameters as words
// passed.
template <class... Words>
machine_word call(const void* function, Words... words) {
    using function_type = machine_word (*)(Words...);
    // reinterpret_cast cannot drop const, hence the const_cast first.
    return reinterpret_cast<function_type>(const_cast<void*>(function))(words...);
}

// The number of arguments must be known when compiling, so each count from 0 to 8 has its own
// call; any other count throws.
machine_word call_words(const void* function, const machine_word* w, int count) {
    switch (count) {
        case 0: return call(function);
        case 1: return call(function, w[0]);
        case 2: return call(function, w[0], w[1]);
        case 3: return call(function, w[0], w[1], w[2]);
        case 4: return call(function, w[0], w[1], w[2], w[3]);
        case 5: return call(function, w[0], w[1], w[2], w[3], w[4]);
        case 6: return call(function, w[0], w[1], w[2], w[3], w[4], w[5]);
        case 7: return call(function, w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
        case 8: return call(function, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    }
    throw std::invalid_argument("too many argument words");
}

}  // namespace

machine_answer call_with_words(const void* function, const machine_word* words, int count) {
    // No stack measurement is made here, so stack_checked is false and the 0 says nothing about
    // balance.
    return {call_words(function, words, count), false, 0};
}

machine_answer call_member(void* object, const void* function, const machine_word* words, int count) {
    // The object takes the first of eight slots, leaving seven for words: with count 3, four
    // arguments are passed. The check below must precede the copy to keep it inside the array.
    machine_word all[8] = {reinterpret_cast<machine_word>(object)};
    if (count > 7) throw std::invalid_argument("too many argument words");
    for (int i = 0; i < count; ++i) all[i + 1] = words[i];
    return {call_words(function, all, count + 1), false, 0};
}
