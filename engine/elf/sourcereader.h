#pragma once

#include "engine/common/word.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace divevavavozo {

// Positioned little-endian reads over the bytes of the source object. A read
// at or past the end, or at a negative offset, gives 0, so a damaged offset
// can never take a read outside the bytes.
class SourceReader {
public:
    explicit SourceReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() const { return position_; }

    void Seek(std::int64_t offset);

    std::uint8_t ReadByte();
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

private:
    std::uint32_t ReadU32ByBytes();

    std::span<const std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

} // namespace divevavavozo
