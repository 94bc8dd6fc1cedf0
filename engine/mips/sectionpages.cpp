#include "engine/mips/sectionpages.h"

#include <algorithm>
#include <utility>

namespace divevavavozo {

namespace {

constexpr std::uint32_t PageCount = 0x10000;
constexpr std::uint64_t HalfPage = 0x8000;

// The upper halves whose reach overlaps the section, as a run of the
// shifted addresses' pages: H reaches the section exactly when
// (first + 32768) >> 16 <= H <= (last + 32768) >> 16. The run may pass
// 0xFFFF, where it wraps to 0 (a LUI 0 reaches FFFF8000 upwards).
std::pair<std::uint64_t, std::uint64_t> ReachingRun(const AllocatedSection& section)
{
    const std::uint64_t first = section.Address;
    // A section that runs past the top of the address space ends there.
    const std::uint64_t last = std::min<std::uint64_t>(first + section.Size - 1, 0xFFFFFFFF);
    return {(first + HalfPage) >> 16, (last + HalfPage) >> 16};
}

bool RunHolds(const std::pair<std::uint64_t, std::uint64_t>& run, std::uint32_t upper)
{
    return (run.first <= upper && upper <= run.second) ||
           (run.first <= upper + std::uint64_t{PageCount} && upper + std::uint64_t{PageCount} <= run.second);
}

} // namespace

SectionPages::SectionPages(const std::vector<AllocatedSection>& sections)
    : sections_(sections), occupied_(PageCount / 64)
{
    // The runs merged first, so that each upper half is marked once however
    // many sections share it, and a small object costs no sweep over all.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const auto& section : sections) {
        if (section.Size == 0)
            continue;
        const auto [first, last] = ReachingRun(section);
        if (last < PageCount) {
            runs.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
            continue;
        }
        // Only the top page can wrap, and only into 0.
        if (first < PageCount)
            runs.push_back({static_cast<std::uint32_t>(first), PageCount - 1});
        runs.push_back({0, static_cast<std::uint32_t>(last - PageCount)});
    }
    std::sort(runs.begin(), runs.end());
    std::uint32_t next = 0; // the first upper half not marked yet
    for (const auto& [first, last] : runs) {
        for (std::uint32_t page = std::max(first, next); page <= last; ++page)
            occupied_[page >> 6] |= std::uint64_t{1} << (page & 63);
        next = std::max(next, last + 1);
    }
    if (!runs.empty())
        span_ = {runs.front().first, next - 1};
}

std::vector<const AllocatedSection*> SectionPages::Reached(std::uint32_t upper) const
{
    std::vector<const AllocatedSection*> reached;
    for (const auto& section : sections_) {
        if (section.Size != 0 && RunHolds(ReachingRun(section), upper))
            reached.push_back(&section);
    }
    return reached;
}

std::string SectionNames(const std::vector<const AllocatedSection*>& sections)
{
    std::string names;
    for (const auto* section : sections)
        names += (names.empty() ? "" : ", ") + section->Name;
    return names;
}

} // namespace divevavavozo
