#pragma once

// Builds small ELF32 little-endian objects for tests, fuzzing and
// benchmarks, so that every edge case is a readable recipe instead of an
// opaque blob.

#include "engine/elf/elfformat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace divevavavozo::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t GlobalFunction = elf::SymbolInfo(elf::STB_GLOBAL, elf::STT_FUNC);
inline constexpr std::uint8_t LocalFunction = elf::SymbolInfo(elf::STB_LOCAL, elf::STT_FUNC);
inline constexpr std::uint8_t GlobalObject = elf::SymbolInfo(elf::STB_GLOBAL, elf::STT_OBJECT);
inline constexpr std::uint8_t WeakFunction = elf::SymbolInfo(elf::STB_WEAK, elf::STT_FUNC);

struct ElfSection {
    std::string Name;
    std::uint32_t Address = 0;
    Bytes Data;
    std::uint32_t Type = elf::SHT_PROGBITS;
    std::uint32_t Flags = elf::SHF_ALLOC;
    std::uint32_t Size = 0; // for SHT_NOBITS, which has no data
    std::uint32_t Alignment = 0;
};

// An Elf32_Rel entry against the section symbol of `Section`, or against
// symbol `Symbol` when that is not 0.
struct ElfRelocation {
    std::uint32_t Offset = 0;
    std::uint8_t Type = 0;
    std::string Section;
    std::uint32_t Symbol = 0;
};

struct ElfSymbol {
    std::string Name;
    std::uint32_t Value = 0;
    std::uint8_t Info = GlobalFunction;
    std::uint32_t Size = 0;
};

// Where the parts of a built object lie, for tests that damage them.
struct ElfLayout {
    std::size_t SectionHeaders = 0; // e_shoff
    std::vector<std::size_t> SectionIndexByOrder; // index of each added section
    std::size_t SymtabIndex = 0; // 0 when left out
    std::size_t StrtabIndex = 0;
    std::size_t SymbolsOffset = 0;
    std::size_t StringsOffset = 0;

    std::size_t SectionHeader(std::size_t index) const { return SectionHeaders + elf::SectionHeaderSize * index; }
    // Symbol 0 is the null symbol; the added ones follow.
    std::size_t Symbol(std::size_t index) const { return SymbolsOffset + elf::SymbolSize * index; }
};

class ElfWriter {
public:
    // Words are written little-endian.
    ElfWriter& Text(std::uint32_t address, const std::vector<std::uint32_t>& words);
    ElfWriter& Section(std::string name, std::uint32_t address, Bytes data, std::uint32_t type = elf::SHT_PROGBITS,
                       std::uint32_t flags = elf::SHF_ALLOC);
    // A section that takes room in memory but none in the file, as .bss.
    ElfWriter& Uninitialised(std::string name, std::uint32_t address, std::uint32_t size);
    ElfWriter& Function(std::string name, std::uint32_t address, std::uint8_t info = GlobalFunction,
                        std::uint32_t size = 0);
    // The sh_addralign of the section added last.
    ElfWriter& Aligned(std::uint32_t alignment);
    // An SHT_REL section ".rel" + `appliesTo` for the section of that name,
    // as -Wl,-q keeps them; each section a relocation names gets a section
    // symbol.
    ElfWriter& Relocations(std::string appliesTo, std::vector<ElfRelocation> relocations);
    ElfWriter& Machine(std::uint16_t machine);
    ElfWriter& Entry(std::uint32_t address);
    ElfWriter& WithoutSymtab();
    ElfWriter& WithoutStrtab();

    // The object; with `layout`, also where its parts lie.
    Bytes Build(ElfLayout* layout = nullptr) const;

private:
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
    std::vector<std::pair<std::string, std::vector<ElfRelocation>>> relocations_;
    std::uint16_t machine_ = elf::EM_MIPS;
    std::uint32_t entry_ = 0;
    bool symtab_ = true;
    bool strtab_ = true;
};

Bytes WordBytes(const std::vector<std::uint32_t>& words);
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);

} // namespace divevavavozo::testing
