#include "engine/elf/sourcereader.h"

#include "engine/common/utf8.h"

#include <algorithm>
#include <cstring>

namespace divevavavozo {

void SourceReader::Seek(std::int64_t offset)
{
    position_ = offset;
}

void SourceReader::Skip(std::int64_t count)
{
    Seek(position_ + count);
}

std::uint8_t SourceReader::ReadByte()
{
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

std::uint16_t SourceReader::ReadU16()
{
    const std::uint16_t b0 = ReadByte();
    const std::uint16_t b1 = ReadByte();
    return static_cast<std::uint16_t>(b0 | (b1 << 8));
}

std::uint32_t SourceReader::ReadU32ByBytes()
{
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8)
        value |= std::uint32_t{ReadByte()} << shift;
    return value;
}

std::string SourceReader::ReadName(std::size_t limit)
{
    if (!Inside()) {
        ReadByte();
        return {};
    }
    const auto* begin = bytes_.data() + position_;
    const auto available = std::min(static_cast<std::size_t>(Length() - position_), limit);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, available));
    const auto length = zero ? static_cast<std::size_t>(zero - begin) : available;
    position_ += static_cast<std::int64_t>(zero ? length + 1 : length);

    const std::string_view bytes(reinterpret_cast<const char*>(begin), length);
    if (std::all_of(begin, begin + length, [](std::uint8_t byte) { return byte < 0x80; }))
        return std::string(bytes);
    return WellFormedUtf8(bytes);
}

bool SourceReader::NameEquals(std::string_view name)
{
    for (const char expected : name) {
        if (ReadByte() != static_cast<std::uint8_t>(expected))
            return false;
    }
    return ReadByte() == 0;
}

} // namespace divevavavozo
