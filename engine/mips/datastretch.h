#pragma once

// Which part of a read-only section a block carries: the objects its code
// reaches, each whole, not the whole section.

#include "engine/elf/relocations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo {

// Bytes [Start, End) of the object's address space, inside one section.
struct DataStretch {
    std::uint32_t Start = 0;
    std::uint32_t End = 0;

    friend bool operator==(const DataStretch&, const DataStretch&) = default;
};

// What an address that the code builds means: the object its relocation
// names, or the object or stretch between symbols that holds it. Where the
// address may be offset from what is meant (it lies past the start of what
// holds it, as `table - 40` for `table[i - 10]` does), the stretch after it
// goes too: when in doubt, more is carried, never less. An address outside
// the section means all of it.
DataStretch StretchMeant(const ObjectSection& section, std::uint32_t address, const TextRelocation& relocation);

// The whole section.
DataStretch WholeSection(const ObjectSection& section);

// A word of the stretch holds an address, which does not move with a copy.
bool HoldsAddress(const ObjectSection& section, DataStretch stretch);

// Stretches that overlap or touch made one, in address order, so that an
// address in one reaches the others at their distances.
std::vector<DataStretch> Merged(std::vector<DataStretch> stretches);

// A word of the stretch that holds an address: where it lies and what it
// holds (the link address of its target).
struct AddressEntry {
    std::uint32_t At = 0;
    std::uint32_t Target = 0;
};

std::vector<AddressEntry> AddressEntries(const ObjectSection& section, DataStretch stretch);

// The table of addresses that starts at `address`: its words that hold an
// address, one after the other (none when the word there holds none).
DataStretch AddressRun(const ObjectSection& section, std::uint32_t address);

// What a table reaches through its entries: the code it names, and the
// stretches of read-only data (by section) it points into, and theirs in turn.
struct TableReach {
    std::vector<std::uint32_t> Code;
    std::vector<std::pair<std::uint32_t, DataStretch>> Data;
    bool Writable = false;          // an entry points at a variable, outside every section, or at no contents
    bool PointsAtAddresses = false; // an entry points at a word that holds an address
};

TableReach ReachOfTable(const TextRelocations& object, std::uint32_t section, DataStretch stretch);

// The names of the objects in it ("powers, squares"), else where it lies
// (".rodata+0x40").
std::string StretchName(const ObjectSection& section, DataStretch stretch);

} // namespace divevavavozo
