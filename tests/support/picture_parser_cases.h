#pragma once
// Tests of the picture parsers: a table of bad inputs, each with the message it must give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/picture_forge.h"

namespace photos_forge {

struct bad_bytes {
    const char* name;
    bytes data;
    const char* message;
};

inline void PrintTo(const bad_bytes& c, std::ostream* out) { *out << c.name; }
inline std::string case_name(const ::testing::TestParamInfo<bad_bytes>& info) { return info.param.name; }

}  // namespace photos_forge
