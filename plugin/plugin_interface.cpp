// Members of the boundary's own class, so outside the plug-in's namespace like its declaration.
#include "boundary/plugin_interface.h"

#include <cstring>

// Every entry keeps the behaviour its name gives; main_component provides run and uuid.
#define GYROLUME_DEFINE_OPERATION(position, code, words) GYROLUME_DEFINE_##code(position, words)
// Builds one member definition: position is pasted into the name, code selects the return type and
// first parameter, and words selects the remaining parameters. The body is a macro argument, so a
// comma in it must stand inside parentheses.
#define GYROLUME_DEFINE_PLAIN(position, code, words, body) \
    GYROLUME_RESULT_##code GYROLUME_MEMBER_CALL plugin_interface::operation_##position( \
        GYROLUME_WORDS_##words(GYROLUME_FIRST_##code)) body
#define GYROLUME_DEFINE_answers_zero(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_zero, words, { return 0; })
#define GYROLUME_DEFINE_answers_one(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_one, words, { return 1; })
#define GYROLUME_DEFINE_answers_430286(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_430286, words, { return 430286; })
// Relies on the parameter macros naming a parameter second.
#define GYROLUME_DEFINE_answers_second(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_second, words, { return second; })
#define GYROLUME_DEFINE_answers_false(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_false, words, { return false; })
#define GYROLUME_DEFINE_answers_true(position, words) \
    GYROLUME_DEFINE_PLAIN(position, answers_true, words, { return true; })
// Writes through first without a null check, as the clearing entries below do, so the caller must
// pass a valid pointer.
#define GYROLUME_DEFINE_clears_flag_answers_true(position, words) \
    GYROLUME_DEFINE_PLAIN(position, clears_flag_answers_true, words, { *first = false; return true; })
#define GYROLUME_DEFINE_does_nothing(position, words) GYROLUME_DEFINE_PLAIN(position, does_nothing, words, {})
#define GYROLUME_DEFINE_throws_invalid_interface(position, words) \
    GYROLUME_DEFINE_PLAIN(position, throws_invalid_interface, words, { throw invalid_interface_text; })
#define GYROLUME_DEFINE_clears_first_byte(position, words) \
    GYROLUME_DEFINE_PLAIN(position, clears_first_byte, words, { *first = 0; return first; })
#define GYROLUME_DEFINE_clears_sixteen_bytes(position, words) \
    GYROLUME_DEFINE_PLAIN(position, clears_sixteen_bytes, words, { std::memset(first, 0, 16); return first; })
// Writes its parameters out because the second is a part_class pointer; words is unused.
#define GYROLUME_DEFINE_clears_first_byte_of_part(position, words) \
    std::uint8_t* GYROLUME_MEMBER_CALL plugin_interface::operation_##position( \
        std::uint8_t* first, part_class*, std::int32_t, std::int32_t, std::int32_t) { \
        *first = 0; \
        return first; \
    }
// These three expand to nothing, since their bodies are written by hand: operation_108 below, run
// and uuid in main_component.
#define GYROLUME_DEFINE_passes_part_on(position, words)
#define GYROLUME_DEFINE_run(position, words)
#define GYROLUME_DEFINE_uuid(position, words)

// Expands once per entry of the list. An entry at position 7 with code answers_zero, for example,
// would define operation_7 returning 0. A new code needs its own macro above.
GYROLUME_PLUGIN_OPERATIONS(GYROLUME_DEFINE_OPERATION)

std::uint8_t* GYROLUME_MEMBER_CALL plugin_interface::operation_108(std::uint8_t* first, shape_class* shape,
                                                                   std::int32_t, std::int32_t fourth,
                                                                   std::int32_t fifth, std::int32_t) {
    // Gives null for a null shape as well as for one that is not a part; in both cases first stays
    // unwritten.
    part_class* part = dynamic_cast<part_class*>(shape);
    if (part == nullptr) return nullptr;
    // Through the table, so that a component's own version of the entry answers.
    return operation_58(first, part, fourth, fifth, 0);
}
