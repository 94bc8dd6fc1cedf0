#pragma once

#include "engine/common/word.h"

#include <cstdint>

namespace divevavavozo {

// Words of .text by index: [First, End).
struct WordRange {
    std::uint64_t First = 0;
    std::uint64_t End = 0;

    friend bool operator==(const WordRange&, const WordRange&) = default;
};

// Word `Word` of .text is written as `Value`.
struct WordPatch {
    std::uint64_t Word = 0;
    divevavavozo::Word Value;

    friend bool operator==(const WordPatch&, const WordPatch&) = default;
};

} // namespace divevavavozo
