#pragma once

// How words are printed in the BASIC text: a HexWord is eight uppercase
// hexadecimal digits.

#include "engine/common/word.h"

#include <span>

namespace divevavavozo {

// Writes each word's eight digits followed by a space, nine bytes a word.
void WriteSpacedWords(std::span<const Word> words, char* out);

} // namespace divevavavozo
