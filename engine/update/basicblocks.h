#pragma once

#include "engine/common/result.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// A CFunction block of a BASIC text: from the start of its header line to
// the end of its "End CFunction" line, that line's own line end left out.
struct BlockSpan {
    std::string Name;
    std::size_t Start = 0;
    std::size_t End = 0;
    std::size_t HeaderLine = 0; // counted from 1
};

struct BasicBlocks {
    std::vector<BlockSpan> Blocks;
    std::string FirstLineEnd;    // empty when the text holds none
    bool EndsWithLineEnd = true; // also for an empty text
    std::size_t Size = 0;        // of the whole text
};

// Finds the blocks of a text whose lines end in any mix of CR LF, LF and CR,
// handed over piece by piece, so that a file need not be held whole. A
// header is "CFunction" (in any case, after any blanks) and a name, which
// ends at a blank or a "'" and may be empty; an end line is "End CFunction",
// which a comment may follow. A UTF-8 byte-order mark before the first line
// is part of no line. Fails, naming the line, at a NUL byte (no BASIC text
// holds one) and when a header has no end line before the next header or
// the end of the text.
class BlockFinder {
public:
    // Told of each block as soon as it is found, with the text's first line
    // end, which is known by then.
    using BlockFound = std::function<void(const BlockSpan& block, std::string_view firstLineEnd)>;
    void TellFound(BlockFound found) { onFound_ = std::move(found); }

    // The next bytes of the text.
    Result<void> Feed(std::string_view piece);
    // The text is complete.
    Result<BasicBlocks> Finish();

private:
    // The complete lines of `view`, which starts at `base` in the text; gives
    // where the first incomplete one starts.
    Result<std::size_t> Lines(std::string_view view, std::size_t base);
    // Takes apart the complete lines held, keeping the incomplete rest.
    Result<void> HeldLines();
    Result<void> Line(std::string_view line, std::size_t start, std::size_t end, std::string_view lineEnd);

    std::string pending_;         // an incomplete line, held until its end comes
    std::size_t pendingStart_ = 0; // where it starts in the text
    std::size_t number_ = 0;
    char last_ = '\n';
    std::optional<BlockSpan> open_;
    BasicBlocks found_;
    BlockFound onFound_;
};

// The blocks of a text in memory.
Result<BasicBlocks> FindBlocks(std::string_view text);

// A character of a name as the BASIC dialect compares names: ASCII letters
// in any case.
inline char FoldedChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace divevavavozo
