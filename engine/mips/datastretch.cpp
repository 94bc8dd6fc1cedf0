/*
 * Turns an address found in code, or in a table, into the byte range of a section that has to
 * travel with a block, and follows tables of addresses to the further ranges they lead to. Symbol
 * boundaries decide where one range stops, and a relocation that names an object can widen it.
 * ReachOfTable joins the steps: it reads a stretch's address words, finds the section each target
 * lies in, and asks StretchMeant for the next stretch to read. Nothing is kept between calls, but
 * the searches need each section's AddressWords in ascending order.
 */
#include "engine/mips/datastretch.h"

#include "engine/elf/elfformat.h"

#include <algorithm>
#include <cstdio>

namespace divevavavozo {

namespace {

// The stretch around `address`, which lies in the section: from the nearest
// place at or before it where an object or labelled stretch starts or ends,
// or the section starts, to the nearest after it. One look at each symbol,
// nothing sorted or kept: a run asks for every LUI of its blocks.
DataStretch Around(const ObjectSection& section, std::uint32_t address)
{
    DataStretch around{section.Address, section.Address + section.Size};
    const auto cut = [&](std::uint32_t at) {
        if (at <= address)
            around.Start = std::max(around.Start, at);
        else
            around.End = std::min(around.End, at);
    };
    // Start never passes the address and End stays above it. With cuts at 0x100, 0x120 and 0x140,
    // address 0x120 gives [0x120, 0x140), as a cut at the address itself counts as the start.
    for (const auto& symbol : section.Symbols) {
        cut(symbol.Start);
        cut(symbol.End);
    }
    return around;
}

} // namespace

DataStretch WholeSection(const ObjectSection& section)
{
    return {section.Address, section.Address + section.Size};
}

DataStretch StretchMeant(const ObjectSection& section, std::uint32_t address, const TextRelocation& relocation)
{
    // The subtraction is unsigned, so an address below the section wraps to a large number and
    // this one test covers both sides.
    if (address - section.Address >= section.Size)
        return WholeSection(section);
    DataStretch stretch = Around(section, address);
    // The union of the named object and the stretch around the address, clamped to the section:
    // the address may lie outside the object it is built from.
    if (relocation.ObjectEnd > relocation.ObjectStart) {
        stretch.Start = std::max(std::min(stretch.Start, relocation.ObjectStart), section.Address);
        stretch.End = std::min(std::max(stretch.End, relocation.ObjectEnd), section.Address + section.Size);
    } else if (address != stretch.Start && stretch.End < section.Address + section.Size) {
        // With cuts at 0x100, 0x120 and 0x140, address 0x110 gives [0x100, 0x120), widened here to
        // 0x140; address 0x100 is left with the first stretch alone.
        stretch.End = Around(section, stretch.End).End;
    }
    return stretch;
}

bool HoldsAddress(const ObjectSection& section, DataStretch stretch)
{
    const auto& words = section.AddressWords;
    // Rounded down, so that a word the stretch starts in the middle of counts too: from 0x102 the
    // search begins at 0x100.
    const auto first = std::lower_bound(words.begin(), words.end(), stretch.Start & ~3u);
    return first != words.end() && *first < stretch.End;
}

std::vector<DataStretch> Merged(std::vector<DataStretch> stretches)
{
    std::sort(stretches.begin(), stretches.end(),
              [](const DataStretch& a, const DataStretch& b) { return a.Start < b.Start; });
    std::vector<DataStretch> merged;
    for (const auto& stretch : stretches) {
        // Sorting by start means only the last merged stretch can meet the next one. The larger
        // end is kept because that one may lie wholly inside it.
        if (!merged.empty() && stretch.Start <= merged.back().End)
            merged.back().End = std::max(merged.back().End, stretch.End);
        else
            merged.push_back(stretch);
    }
    return merged;
}

std::vector<AddressEntry> AddressEntries(const ObjectSection& section, DataStretch stretch)
{
    std::vector<AddressEntry> entries;
    const auto& words = section.AddressWords;
    for (auto at = std::lower_bound(words.begin(), words.end(), stretch.Start & ~3u);
         at != words.end() && *at < stretch.End; ++at) {
        const std::size_t offset = *at - section.Address;
        // Skips misaligned words and those beyond the stored bytes, which may be fewer than the
        // section's size.
        if (*at % 4 != 0 || offset + 4 > section.Bytes.size())
            continue;
        const auto* p = section.Bytes.data() + offset;
        // Least significant byte first, whatever the host's own order: 20 00 00 9D reads as
        // 0x9D000020.
        entries.push_back({*at, std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                    std::uint32_t{p[3]} << 24});
    }
    return entries;
}

DataStretch AddressRun(const ObjectSection& section, std::uint32_t address)
{
    const auto& words = section.AddressWords;
    auto at = std::lower_bound(words.begin(), words.end(), address);
    DataStretch run{address, address};
    if (address % 4 != 0 || address - section.Address >= section.Size)
        return run;
    // Up to the next symbol: a table next to it is another one.
    const std::uint32_t end = Around(section, address).End;
    // Each word must begin where the run ends, so a gap stops it: address words at 0x100, 0x104
    // and 0x10C give [0x100, 0x108).
    for (; at != words.end() && *at == run.End && run.End < end; ++at)
        run.End += 4;
    return run;
}

TableReach ReachOfTable(const TextRelocations& object, std::uint32_t section, DataStretch stretch)
{
    TableReach reach;
    std::vector<std::pair<std::uint32_t, DataStretch>> work{{section, stretch}};
    while (!work.empty()) {
        // Copied out before the pop, since the pushes below may move the vector's storage.
        const auto [index, at] = work.back();
        work.pop_back();
        for (const auto& entry : AddressEntries(object.Sections[index], at)) {
            const auto holder = std::find_if(object.Sections.begin(), object.Sections.end(), [&](const auto& s) {
                return (s.Flags & elf::SHF_ALLOC) != 0 && entry.Target - s.Address < s.Size;
            });
            const auto holderIndex = static_cast<std::uint32_t>(holder - object.Sections.begin());
            // Code targets are recorded but not followed, and one named by two entries is listed
            // twice.
            if (holder != object.Sections.end() && holderIndex == object.TextIndex) {
                reach.Code.push_back(entry.Target);
                continue;
            }
            if (holder == object.Sections.end() || (holder->Flags & elf::SHF_WRITE) != 0 ||
                holder->Bytes.size() != holder->Size) {
                reach.Writable = true;
                continue;
            }
            if (std::binary_search(holder->AddressWords.begin(), holder->AddressWords.end(), entry.Target & ~3u))
                reach.PointsAtAddresses = true;
            const DataStretch meant = StretchMeant(*holder, entry.Target, TextRelocation{});
            // Only a stretch not yet covered by a recorded one is queued, which ends the walk when
            // tables point at each other. The starting stretch is not recorded, so it appears in
            // Data only if an entry leads back to it.
            const bool known = std::any_of(reach.Data.begin(), reach.Data.end(), [&](const auto& d) {
                return d.first == holderIndex && d.second.Start <= meant.Start && meant.End <= d.second.End;
            });
            if (!known) {
                reach.Data.push_back({holderIndex, meant});
                work.push_back({holderIndex, meant});
            }
        }
    }
    return reach;
}

std::string StretchName(const ObjectSection& section, DataStretch stretch)
{
    if (stretch == WholeSection(section))
        return section.Name;
    std::string names;
    for (const auto& symbol : section.Symbols) {
        // Only objects of nonzero size lying wholly inside are named, in the order of the
        // section's symbols.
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
