#include "engine/mips/codeowners.h"

#include "engine/common/sortkeys.h"

#include <algorithm>

namespace divevavavozo {

CodeOwners::CodeOwners(const ElfScanResult& scan)
{
    // Only a function that starts a word of .text owns code there; the
    // code at any other one stays with the function before it. Each is a
    // key of its address over its place, listed ones first: sorting plain
    // numbers is several times faster than a stable sort of the records.
    const std::size_t listed = scan.Functions.size();
    const auto entry = [&](std::size_t place) {
        return place < listed ? &scan.Functions[place] : &scan.UnlistedFunctions[place - listed];
    };
    std::vector<std::uint64_t> keys;
    keys.reserve(listed + scan.UnlistedFunctions.size());
    for (std::size_t place = 0; place < listed + scan.UnlistedFunctions.size(); ++place) {
        if (const Word address = entry(place)->Address; scan.WordStartingAt(address))
            keys.push_back(std::uint64_t{address.Value()} << 32 | place);
    }
    SortKeys(keys);
    // Of those at one address only the first is kept.
    functions_.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        const auto start = static_cast<std::uint32_t>(key >> 32);
        const auto place = static_cast<std::size_t>(key & 0xFFFFFFFF);
        if (functions_.empty() || functions_.back().Start != start)
            functions_.push_back({entry(place), place < listed, start});
    }
}

std::uint32_t CodeOwners::OwnerOf(Word address) const
{
    const auto after = std::upper_bound(functions_.begin(), functions_.end(), address.Value(),
                                        [](std::uint32_t value, const Function& f) { return value < f.Start; });
    if (after == functions_.begin())
        return None;
    return static_cast<std::uint32_t>(std::prev(after) - functions_.begin());
}

std::uint32_t CodeOwners::OwnerNear(Word address, std::uint32_t near) const
{
    if (near == None || near >= functions_.size())
        return OwnerOf(address);
    const std::uint32_t value = address.Value();
    const auto start = [&](std::size_t i) { return functions_[i].Start; };
    // [low, high): the owner's index lies in it, found by doubling steps.
    std::size_t low = near, high = near + 1;
    if (value < start(near)) {
        std::size_t step = 1;
        while (low > 0 && value < start(low)) {
            high = low;
            low = low > step ? low - step : 0;
            step *= 2;
        }
        if (value < start(low))
            return None;
    } else {
        std::size_t step = 1;
        while (high < functions_.size() && start(high) <= value) {
            low = high;
            high = std::min(functions_.size(), high + step);
            step *= 2;
        }
    }
    // The last of [low, high) that starts at or before the address.
    const auto after = std::upper_bound(functions_.begin() + static_cast<std::ptrdiff_t>(low),
                                        functions_.begin() + static_cast<std::ptrdiff_t>(high), value,
                                        [](std::uint32_t v, const Function& f) { return v < f.Start; });
    return static_cast<std::uint32_t>(std::prev(after) - functions_.begin());
}

std::uint32_t CodeOwners::StartingAt(Word address) const
{
    const std::uint32_t owner = OwnerOf(address);
    return owner != None && functions_[owner].Entry->Address == address ? owner : None;
}

std::string CodeOwners::Owner(Word address) const
{
    const std::uint32_t owner = OwnerOf(address);
    return owner == None ? "the code at " + HexText(address) : functions_[owner].Entry->Name;
}

std::string CodeOwners::Target(Word address) const
{
    const std::uint32_t at = StartingAt(address);
    return at == None ? HexText(address) : functions_[at].Entry->Name + " (" + HexText(address) + ")";
}

} // namespace divevavavozo
