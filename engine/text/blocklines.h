#pragma once

#include "engine/common/platform.h"
#include "engine/common/word.h"
#include "engine/text/hexword.h"
#include "engine/text/outputtext.h"
#include "engine/text/textformat.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace divevavavozo {

// Writes the lines of the blocks, each one to the listing and to the text.
class BlockLines {
public:
    BlockLines(ListingPane& listing, OutputText& output) : listing_(listing), output_(output) {}

    void OpenBlock(std::string_view name, Word offset);
    // "End CFunction".
    void CloseBlock();
    // The "'" line that parts a block from the next.
    void Separate();
    // The "'name" line that marks a function inside a merged block.
    void Comment(std::string_view name);

    // Words the current data line still has room for.
    std::size_t LineRoom() const { return WordsPerLine - wordCounter_; }

    // At most LineRoom() words; the data line is made in place at the end of
    // the text.
    void AppendWords(std::span<const Word> words);

    // Ends the current data line, if it holds words.
    void FlushLine();

private:
    void Line(std::string_view line);
    // The line `start` then `name`.
    void Line(std::string_view start, std::string_view name);

    ListingPane& listing_;
    OutputText& output_;
    char* line_ = nullptr;
    std::size_t wordCounter_ = 0;
};

} // namespace divevavavozo
