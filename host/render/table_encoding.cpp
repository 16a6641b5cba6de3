#include "host/render/table_encoding.h"

namespace host {
namespace {

constexpr std::size_t block = 64;

// The table's steps for a block of values. NaN fails both comparisons and lands on step 0;
// restrict tells the compiler that the two never overlap, so that the loop vectorises.
void steps_of(const float* __restrict linear, std::int32_t* __restrict out, float top, float scale) {
    for (std::size_t k = 0; k < block; ++k) {
        float scaled = linear[k] * scale + 0.5f;
        scaled = scaled > 0.0f ? scaled : 0.0f;
        scaled = scaled < top ? scaled : top;
        out[k] = std::int32_t(scaled);
    }
}

}  // namespace

void encode_through_table(const float* linear, std::uint8_t* out, std::size_t count, const std::uint8_t* table,
                          int steps, float scale) {
    const float top = float(steps - 1);
    std::int32_t index[block];
    std::size_t i = 0;
    for (; i + block <= count; i += block) {
        steps_of(linear + i, index, top, scale);
        for (std::size_t k = 0; k < block; ++k) out[i + k] = table[index[k]];
    }
    float rest[block] = {};
    for (std::size_t k = 0; i + k < count; ++k) rest[k] = linear[i + k];
    steps_of(rest, index, top, scale);
    for (std::size_t k = 0; i + k < count; ++k) out[i + k] = table[index[k]];
}

}  // namespace host
