#include "mips/sectionpages.h"

namespace divevavavozo {

namespace {

constexpr std::uint32_t PageCount = 0x10000;

std::uint32_t FirstPage(const AllocatedSection& section)
{
    return section.Address >> 16;
}

// A section that runs past the top of the address space ends there.
std::uint32_t LastPage(const AllocatedSection& section)
{
    const std::uint64_t last = std::uint64_t{section.Address} + section.Size - 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(last, 0xFFFFFFFF) >> 16);
}

} // namespace

SectionPages::SectionPages(const std::vector<AllocatedSection>& sections)
    : sections_(sections), occupied_(PageCount / 64)
{
    // Counts of sections starting and ending at each page, so that many
    // large sections cost no more than the pages themselves.
    std::vector<std::int64_t> change(PageCount + 1);
    for (const auto& section : sections) {
        ++change[FirstPage(section)];
        --change[LastPage(section) + 1];
    }
    std::int64_t open = 0;
    for (std::uint32_t page = 0; page < PageCount; ++page) {
        open += change[page];
        if (open == 0)
            continue;
        occupied_[page >> 6] |= std::uint64_t{1} << (page & 63);
        if (span_.Lowest > span_.Highest)
            span_.Lowest = page;
        span_.Highest = page;
    }
}

std::string SectionPages::Names(std::uint32_t page) const
{
    std::string names;
    for (const auto& section : sections_) {
        if (FirstPage(section) <= page && page <= LastPage(section))
            names += (names.empty() ? "" : ", ") + section.Name;
    }
    return names;
}

} // namespace divevavavozo
