/*
 * Moves the read position and reads byte by byte where a word may cross an edge.
 */
#include "engine/elf/sourcereader.h"

namespace divevavavozo {

void SourceReader::Seek(std::int64_t offset)
{
    position_ = offset;
}

std::uint8_t SourceReader::ReadByte()
{
    // A word read at -2 takes two zeros, then bytes 0 and 1 as its upper half.
    if (position_ < 0) {
        ++position_;
        return 0;
    }
    if (position_ >= Length()) {
        position_ = Length();
        return 0;
    }
    return bytes_[static_cast<std::size_t>(position_++)];
}

std::uint32_t SourceReader::ReadU32ByBytes()
{
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8)
        value |= std::uint32_t{ReadByte()} << shift;
    return value;
}

} // namespace divevavavozo
