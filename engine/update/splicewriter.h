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
// still be arriving while it is written: the program up to each block that
// is replaced, then its end, then each added block after a "'" line.
class SpliceWriter {
public:
    // `old` are the blocks of `program`; both outlive the writer.
    SpliceWriter(const BlockLayout& layout, const BasicBlocks& old, std::string_view program, ByteSink sink)
        : layout_(layout), old_(old), program_(program), sink_(std::move(sink))
    {
    }

    // Writes the bytes up to the next new block and gives that block, whose
    // text then comes through WriteText; nothing once the program is
    // complete or the writing stopped.
    std::optional<std::size_t> NextBlock();
    // The next bytes of that block's text, in pieces that part no character
    // and no CR LF.
    void WriteText(std::string_view text);
    // False once the sink stopped.
    bool Going() const { return going_; }

private:
    void Write(std::string_view bytes);
    // The first added block from `from` on, or the count of new blocks.
    std::size_t AddedFrom(std::size_t from) const;

    const BlockLayout& layout_;
    const BasicBlocks& old_;
    std::string_view program_;
    ByteSink sink_;
    std::size_t nextOld_ = 0; // the program's next block to look at
    std::size_t copied_ = 0;  // of the program's bytes
    bool endWritten_ = false; // the program's bytes after its last replaced block
    std::size_t added_ = 0;   // the added block given last, once the program's end is written
    bool givenAdded_ = false; // an added block was given, whose line end is still to come
    bool going_ = true;
};

} // namespace divevavavozo
