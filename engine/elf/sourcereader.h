#pragma once

#include "engine/common/word.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace divevavavozo {

// The 32-bit little-endian value of the four bytes at `p`.
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Positioned little-endian reads over the bytes of the source object. A read
// at or past the end, or at a negative offset, gives 0, so a damaged offset
// can never take a read outside the bytes.
class SourceReader {
public:
    explicit SourceReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() const { return position_; }

    void Seek(std::int64_t offset);
    void Skip(std::int64_t count);

    std::uint8_t ReadByte();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32()
    {
        // The word loop calls this for every word, so the common case stays inline.
        if (position_ >= 0 && position_ + 4 <= Length()) {
            const auto* p = bytes_.data() + position_;
            position_ += 4;
            return LoadLittleEndian(p);
        }
        return ReadU32ByBytes();
    }
    Word ReadHexWord() { return Word(ReadU32()); }

    // The bytes up to the next 0 byte (or the end, or `limit` bytes), as
    // UTF-8, which GCC writes names in; a byte that is not costs one "?".
    std::string ReadName(std::size_t limit = SIZE_MAX);

    // True when the name here is exactly `name`; reads at most its length
    // plus one byte, so a string table without a 0 byte stays cheap.
    bool NameEquals(std::string_view name);

private:
    std::uint32_t ReadU32ByBytes();
    bool Inside() const { return position_ >= 0 && position_ < Length(); }

    std::span<const std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

} // namespace divevavavozo
