#pragma once

#include "engine/common/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// A CFunction block of a BASIC text: from the start of its header line to
// the end of its "End CFunction" line, that line's own line end left out.
struct BlockSpan {
    std::string_view Name;
    std::size_t Start = 0;
    std::size_t End = 0;
    std::size_t HeaderLine = 0; // counted from 1
};

struct BasicBlocks {
    std::vector<BlockSpan> Blocks;
    std::string_view FirstLineEnd; // empty when the text holds none
    bool EndsWithLineEnd = true;   // also for an empty text
};

// Finds the blocks of a text whose lines end in any mix of CR LF, LF and CR.
// A header is "CFunction" (in any case, after any blanks) and a name, which
// ends at a blank or a "'" and may be empty; an end line is "End CFunction",
// which a comment may follow. A UTF-8 byte-order mark before the first line
// is part of no line. Fails, naming the header's line, when a header has no
// end line before the next header or the end of the text.
Result<BasicBlocks> FindBlocks(std::string_view text);

// The name compared as the BASIC dialect does: ASCII letters in any case.
std::string FoldedName(std::string_view name);

// The line that the byte at `offset` lies on, counted from 1.
std::size_t LineOf(std::string_view text, std::size_t offset);

} // namespace divevavavozo
