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

// The names of the objects in it ("powers, squares"), else where it lies
// (".rodata+0x40").
std::string StretchName(const ObjectSection& section, DataStretch stretch);

} // namespace divevavavozo
