#pragma once

#include "engine/common/bytesink.h"
#include "engine/update/programupdate.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace divevavavozo {

// Writes an updated program piece by piece in its layout's order, the new
// blocks' texts handed over as the program comes to each, so that they may
// still be arriving while it is written.
class SpliceWriter {
public:
    SpliceWriter(const BlockLayout& layout, std::string_view program, ByteSink sink)
        : layout_(layout), program_(program), sink_(std::move(sink))
    {
    }

    // Writes the pieces up to the next new block and gives that block, whose
    // text then comes through WriteText; nothing once the program is
    // complete or the writing stopped.
    std::optional<std::size_t> NextBlock();
    // The next bytes of that block's text, in pieces that part no character
    // and no CR LF.
    void WriteText(std::string_view text);
    // False once the sink stopped.
    bool Going() const { return going_; }

private:
    const BlockLayout& layout_;
    std::string_view program_;
    ByteSink sink_;
    std::size_t next_ = 0; // of the layout's pieces
    bool going_ = true;
};

} // namespace divevavavozo
