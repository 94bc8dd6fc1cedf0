#pragma once

#include <cstddef>
#include <optional>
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
    // Why the text cannot be taken apart (naming the line), or nothing.
    std::optional<std::string> Refusal;
    std::vector<BlockSpan> Blocks;
    std::string_view FirstLineEnd; // empty when the text holds none
    bool EndsWithLineEnd = true;   // also for an empty text
};

// Finds the blocks of a text whose lines end in any mix of CR LF, LF and CR.
// A header is "CFunction" and a name after any blanks, the keyword in any
// case; every header needs its "End CFunction" line before the next header.
// A text holding a NUL byte is refused.
BasicBlocks FindBlocks(std::string_view text);

// The name compared as the BASIC dialect does: ASCII letters in any case.
std::string FoldedName(std::string_view name);

// Appends the lines of `text`, each line end made `lineEnd`; the last line
// gets one only when it had one.
void AppendWithLineEnds(std::string& out, std::string_view text, std::string_view lineEnd);

} // namespace divevavavozo
