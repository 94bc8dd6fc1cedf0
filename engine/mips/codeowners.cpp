#include "engine/mips/codeowners.h"

#include <algorithm>

namespace divevavavozo {

CodeOwners::CodeOwners(const ElfScanResult& scan)
{
    for (const auto* table : {&scan.Functions, &scan.UnlistedFunctions}) {
        for (const auto& function : *table)
            starts_.push_back({function.Address.Value(), &function.Name});
    }
    // Listed functions first among those at one address.
    std::stable_sort(starts_.begin(), starts_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::string CodeOwners::Owner(Word address) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), address.Value(),
                                        [](std::uint32_t value, const auto& start) { return value < start.first; });
    if (after == starts_.begin())
        return "the code at " + HexText(address);
    auto owner = std::prev(after);
    // The first of those that share its address.
    while (owner != starts_.begin() && std::prev(owner)->first == owner->first)
        --owner;
    return *owner->second;
}

std::string CodeOwners::Target(Word address) const
{
    const auto at = std::lower_bound(starts_.begin(), starts_.end(), address.Value(),
                                     [](const auto& start, std::uint32_t value) { return start.first < value; });
    if (at != starts_.end() && at->first == address.Value())
        return *at->second + " (" + HexText(address) + ")";
    return HexText(address);
}

} // namespace divevavavozo
