#pragma once

#include "engine/common/bytesink.h"
#include "engine/update/basicblocks.h"

#include <cstddef>
#include <string_view>

namespace divevavavozo {

// A new block's text (UTF-8, CR LF) as the program holds it: its line ends
// made the program's, in the code page. The text may come in pieces that
// part no character and no CR LF. False when the sink stopped it.
bool WriteBlockBytes(std::string_view text, std::string_view lineEnd, const ByteSink& sink);

// Whether a new block's text, handed over in order in such pieces, gives the
// bytes of the program's block it would replace. Compared only as far as the
// two agree.
class BlockComparison {
public:
    BlockComparison(std::string_view program, const BlockSpan& old, std::string_view lineEnd)
        : program_(program), at_(old.Start), end_(old.End), lineEnd_(lineEnd)
    {
    }

    void Feed(std::string_view text);
    bool Same() const { return same_ && at_ == end_; }

private:
    void Compare(std::string_view text);

    std::string_view program_;
    std::size_t at_;
    std::size_t end_;
    std::string_view lineEnd_;
    std::size_t fed_ = 0;
    bool same_ = true;
};

// The same for a text held whole.
bool SameBytes(std::string_view text, std::string_view lineEnd, std::string_view program, const BlockSpan& old);

} // namespace divevavavozo
