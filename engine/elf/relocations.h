#pragma once

// The relocations the linker kept (-Wl,-q) for .text: which words build an
// address, and of which section.

#include "engine/common/result.h"
#include "engine/common/word.h"
#include "engine/elf/sectionheader.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// A symbol of data: a sized object, or a label (a string literal's, say)
// that starts a stretch, whose End is its Start.
struct DataSymbol {
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
    std::string Name;
};

// A section of the object, as a relocation's symbol names it.
struct ObjectSection {
    std::string Name;
    std::uint32_t Type = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Address = 0;
    std::uint32_t Size = 0;
    std::uint32_t Alignment = 1;
    std::span<const std::uint8_t> Bytes; // inside the source; empty when the section has none in the file
    // Another relocation section applies to it: it holds addresses (a table
    // of pointers or of jump targets), which do not move with a copy.
    bool HoldsAddresses = false;
    // Of allocated data, where the relocations of .text are kept: its
    // symbols by address, and the addresses of its words that hold an address.
    std::vector<DataSymbol> Symbols;
    std::vector<std::uint32_t> AddressWords;
};

inline constexpr std::uint32_t NoSection = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint64_t NoWord = std::numeric_limits<std::uint64_t>::max();

struct TextRelocation {
    std::uint64_t Word = 0; // the word of .text it applies to
    std::uint8_t Type = 0;
    std::uint32_t Section = NoSection; // where its symbol lies; NoSection for an absolute or undefined one
    // For an R_MIPS_HI16: the word of the R_MIPS_LO16 that completes the
    // address (the next one of the same symbol), or NoWord.
    std::uint64_t PairedLow = NoWord;
    // Its symbol, when that is a sized object rather than a section: the
    // object meant, even where the address is offset from it.
    std::uint32_t ObjectStart = 0;
    std::uint32_t ObjectEnd = 0;
};

struct TextRelocations {
    bool Present = false; // the object keeps a relocation section for .text
    std::uint32_t TextIndex = 0;
    std::vector<TextRelocation> Entries; // by word
    std::vector<ObjectSection> Sections; // by section index

    // An R_MIPS_HI16 of a section's address applies to word `word`.
    bool BuildsSectionAddress(std::uint64_t word) const;
};

// Reads the SHT_REL section whose sh_info is .text (section `textIndex` of
// `sections`, at `textAddress`, `textSize` bytes), the symbols it names and
// the sections they lie in, whose names `sectionNames` holds. Without one,
// Present stays false. A relocation section, its symbol table or a section
// it names outside the file, or a relocation outside .text, make the object
// damaged.
Result<TextRelocations> ReadTextRelocations(ByteSpan bytes, std::span<const SectionHeader> sections,
                                            ByteSpan sectionNames, std::uint32_t textIndex, Word textAddress,
                                            std::uint32_t textSize);

} // namespace divevavavozo
