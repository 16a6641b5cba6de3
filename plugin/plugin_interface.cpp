#include "boundary/plugin_interface.h"

#include <cstring>

// Every entry keeps the behaviour its code gives; main_component provides RUN and UUID.
#define GYROLUME_DEFINE_OPERATION(position, code, words) GYROLUME_DEFINE_##code(position, words)
#define GYROLUME_DEFINE_PLAIN(position, code, words, body) \
    GYROLUME_RESULT_##code GYROLUME_MEMBER_CALL plugin_interface::operation_##position( \
        GYROLUME_WORDS_##words(GYROLUME_FIRST_##code)) body
#define GYROLUME_DEFINE_Z(position, words) GYROLUME_DEFINE_PLAIN(position, Z, words, { return 0; })
#define GYROLUME_DEFINE_O(position, words) GYROLUME_DEFINE_PLAIN(position, O, words, { return 1; })
#define GYROLUME_DEFINE_V(position, words) GYROLUME_DEFINE_PLAIN(position, V, words, { return 430286; })
#define GYROLUME_DEFINE_A(position, words) GYROLUME_DEFINE_PLAIN(position, A, words, { return second; })
#define GYROLUME_DEFINE_F(position, words) GYROLUME_DEFINE_PLAIN(position, F, words, { return false; })
#define GYROLUME_DEFINE_T(position, words) GYROLUME_DEFINE_PLAIN(position, T, words, { return true; })
#define GYROLUME_DEFINE_B(position, words) \
    GYROLUME_DEFINE_PLAIN(position, B, words, { *first = false; return true; })
#define GYROLUME_DEFINE_N(position, words) GYROLUME_DEFINE_PLAIN(position, N, words, {})
#define GYROLUME_DEFINE_X(position, words) \
    GYROLUME_DEFINE_PLAIN(position, X, words, { throw invalid_interface_text; })
#define GYROLUME_DEFINE_E(position, words) \
    GYROLUME_DEFINE_PLAIN(position, E, words, { *first = 0; return first; })
#define GYROLUME_DEFINE_U(position, words) \
    GYROLUME_DEFINE_PLAIN(position, U, words, { std::memset(first, 0, 16); return first; })
#define GYROLUME_DEFINE_E_part(position, words)                                                      \
    std::uint8_t* GYROLUME_MEMBER_CALL plugin_interface::operation_##position(                       \
        std::uint8_t* first, part_class*, std::int32_t, std::int32_t, std::int32_t) {                \
        *first = 0;                                                                                   \
        return first;                                                                                 \
    }
#define GYROLUME_DEFINE_P(position, words)
#define GYROLUME_DEFINE_RUN(position, words)
#define GYROLUME_DEFINE_UUID(position, words)

GYROLUME_PLUGIN_OPERATIONS(GYROLUME_DEFINE_OPERATION)

std::uint8_t* GYROLUME_MEMBER_CALL plugin_interface::operation_108(std::uint8_t* first, shape_class* shape,
                                                                   std::int32_t, std::int32_t fourth,
                                                                   std::int32_t fifth, std::int32_t) {
    part_class* part = dynamic_cast<part_class*>(shape);
    if (part == nullptr) return nullptr;
    // Through the table, so that a component's own version of the entry answers.
    return operation_58(first, part, fourth, fifth, 0);
}
