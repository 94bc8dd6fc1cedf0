#pragma once

#include "engine/elf/elfscan.h"
#include "engine/mips/wordfilter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo {

// The upper halves H that a LUI may load to reach for an allocated section
// of the object: a LUI H followed by 16-bit signed offsets (ADDIU, a load or
// a store) reaches H x 65536 - 32768 to H x 65536 + 32767, so a section
// lying anywhere in that range is reached, whichever 64 KiB it lies in.
class SectionPages {
public:
    explicit SectionPages(const std::vector<AllocatedSection>& sections);

    // The lowest and highest upper halves that reach a section.
    LuiRange Span() const { return span_; }
    bool Occupied(std::uint32_t upper) const { return (occupied_[upper >> 6] >> (upper & 63)) & 1; }
    // The sections that the reach of `upper` overlaps, in the object's order.
    std::vector<const AllocatedSection*> Reached(std::uint32_t upper) const;

private:
    const std::vector<AllocatedSection>& sections_;
    std::vector<std::uint64_t> occupied_; // a bit an upper half: small enough to stay in the nearest cache
    LuiRange span_;
};

// The first and last addresses that a LUI of `upper` reaches, wrapping at
// 2^32 as the ADDIU does.
inline std::uint32_t ReachFirst(std::uint32_t upper)
{
    return (upper << 16) - 0x8000u;
}
inline std::uint32_t ReachLast(std::uint32_t upper)
{
    return (upper << 16) + 0x7FFFu;
}

// "A, B" of the sections' names.
std::string SectionNames(const std::vector<const AllocatedSection*>& sections);

} // namespace divevavavozo
