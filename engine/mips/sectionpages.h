#pragma once

#include "engine/elf/elfscan.h"
#include "engine/mips/wordfilter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo {

// The 64 KiB pages of the address space that the object's allocated
// sections occupy: what a LUI reaches for when it builds such an address.
class SectionPages {
public:
    explicit SectionPages(const std::vector<AllocatedSection>& sections);

    // The lowest and highest occupied pages.
    LuiRange Span() const { return span_; }
    bool Occupied(std::uint32_t page) const { return (occupied_[page >> 6] >> (page & 63)) & 1; }
    // The names of the sections in the page, joined by ", ".
    std::string Names(std::uint32_t page) const;

private:
    const std::vector<AllocatedSection>& sections_;
    std::vector<std::uint64_t> occupied_; // a bit a page: small enough to stay in the nearest cache
    LuiRange span_;
};

} // namespace divevavavozo
