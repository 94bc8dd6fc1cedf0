#pragma once

// What the code does with an address a LUI starts to build, so that a
// warning can name the variable and say whether the code writes it.

#include "engine/elf/elfscan.h"

#include <cstdint>
#include <optional>
#include <span>

namespace divevavavozo {

struct AddressUse {
    // The address the LUI's register reaches first, completed by the %lo of
    // an ADDIU, a load or a store; nothing when no word completes it.
    std::optional<std::uint32_t> Address;
    bool Stores = false; // a store goes through it, or through an address made from it
};

// Follows the register that the LUI at word `lui` of .text writes, and the
// registers an ADDIU makes from it, through the words up to `end`, until
// none of them holds the address any more. Branches are read as falling
// through: a store on any path counts.
AddressUse FollowLui(std::span<const std::uint8_t> source, const TextSectionInfo& text, std::uint64_t lui,
                     std::uint64_t end);

// The sized data symbol that holds `address`, or none.
const DataSymbol* ObjectHolding(const ElfScanResult& scan, std::uint32_t address);

} // namespace divevavavozo
