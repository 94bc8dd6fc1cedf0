#include "engine/mips/codeowners.h"

#include <algorithm>

namespace divevavavozo {

CodeOwners::CodeOwners(const ElfScanResult& scan)
{
    // Only a function that starts a word of .text owns code there; the
    // code at any other one stays with the function before it.
    for (const auto* table : {&scan.Functions, &scan.UnlistedFunctions}) {
        for (const auto& function : *table) {
            if (scan.WordStartingAt(function.Address))
                functions_.push_back({&function, table == &scan.Functions});
        }
    }
    // Listed functions first among those at one address, and only the first kept.
    std::stable_sort(functions_.begin(), functions_.end(), [](const Function& a, const Function& b) {
        return a.Entry->Address.Value() < b.Entry->Address.Value();
    });
    functions_.erase(std::unique(functions_.begin(), functions_.end(),
                                 [](const Function& a, const Function& b) {
                                     return a.Entry->Address == b.Entry->Address;
                                 }),
                     functions_.end());
}

std::uint32_t CodeOwners::OwnerOf(Word address) const
{
    const auto after = std::upper_bound(functions_.begin(), functions_.end(), address.Value(),
                                        [](std::uint32_t value, const Function& f) {
                                            return value < f.Entry->Address.Value();
                                        });
    if (after == functions_.begin())
        return None;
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
