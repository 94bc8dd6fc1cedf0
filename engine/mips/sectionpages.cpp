#include "engine/mips/sectionpages.h"

#include <algorithm>
#include <utility>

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
    // The sections' pages merged into runs first, so that each page is
    // marked once however many sections share it, and a small object costs
    // no sweep over all pages.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const auto& section : sections)
        runs.push_back({FirstPage(section), LastPage(section)});
    std::sort(runs.begin(), runs.end());
    std::uint32_t next = 0; // the first page not marked yet
    for (const auto& [first, last] : runs) {
        for (std::uint32_t page = std::max(first, next); page <= last; ++page)
            occupied_[page >> 6] |= std::uint64_t{1} << (page & 63);
        next = std::max(next, last + 1);
    }
    if (!runs.empty())
        span_ = {runs.front().first, next - 1};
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
