#include "engine/mips/datastretch.h"

#include <algorithm>
#include <cstdio>

namespace divevavavozo {

namespace {

// Where objects and labelled stretches start and end, with the section's ends.
std::vector<std::uint32_t> Cuts(const ObjectSection& section)
{
    std::vector<std::uint32_t> cuts{section.Address, section.Address + section.Size};
    for (const auto& symbol : section.Symbols) {
        cuts.push_back(symbol.Start);
        cuts.push_back(symbol.End);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The stretch between the cuts around `address`.
DataStretch Around(const std::vector<std::uint32_t>& cuts, std::uint32_t address)
{
    const auto after = std::upper_bound(cuts.begin(), cuts.end(), address);
    return {*std::prev(after), after == cuts.end() ? *std::prev(after) : *after};
}

} // namespace

DataStretch WholeSection(const ObjectSection& section)
{
    return {section.Address, section.Address + section.Size};
}

DataStretch StretchMeant(const ObjectSection& section, std::uint32_t address, const TextRelocation& relocation)
{
    if (address - section.Address >= section.Size)
        return WholeSection(section);
    const auto cuts = Cuts(section);
    DataStretch stretch = Around(cuts, address);
    if (relocation.ObjectEnd > relocation.ObjectStart) {
        stretch.Start = std::max(std::min(stretch.Start, relocation.ObjectStart), section.Address);
        stretch.End = std::min(std::max(stretch.End, relocation.ObjectEnd), section.Address + section.Size);
    } else if (address != stretch.Start && stretch.End < section.Address + section.Size) {
        stretch.End = Around(cuts, stretch.End).End;
    }
    return stretch;
}

bool HoldsAddress(const ObjectSection& section, DataStretch stretch)
{
    const auto& words = section.AddressWords;
    const auto first = std::lower_bound(words.begin(), words.end(), stretch.Start & ~3u);
    return first != words.end() && *first < stretch.End;
}

std::vector<DataStretch> Merged(std::vector<DataStretch> stretches)
{
    std::sort(stretches.begin(), stretches.end(),
              [](const DataStretch& a, const DataStretch& b) { return a.Start < b.Start; });
    std::vector<DataStretch> merged;
    for (const auto& stretch : stretches) {
        if (!merged.empty() && stretch.Start <= merged.back().End)
            merged.back().End = std::max(merged.back().End, stretch.End);
        else
            merged.push_back(stretch);
    }
    return merged;
}

std::string StretchName(const ObjectSection& section, DataStretch stretch)
{
    if (stretch == WholeSection(section))
        return section.Name;
    std::string names;
    for (const auto& symbol : section.Symbols) {
        if (symbol.End > symbol.Start && symbol.Start >= stretch.Start && symbol.End <= stretch.End &&
            !symbol.Name.empty() && symbol.Name.front() != '$')
            names += (names.empty() ? "" : ", ") + symbol.Name;
    }
    if (!names.empty())
        return names;
    char offset[16];
    std::snprintf(offset, sizeof offset, "+0x%x", static_cast<unsigned>(stretch.Start - section.Address));
    return section.Name + offset;
}

} // namespace divevavavozo
