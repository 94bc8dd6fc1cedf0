#pragma once

// Builds small ELF32 little-endian objects for tests, so that every edge case
// is a readable recipe instead of an opaque blob.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace divevavavozo::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t GlobalFunction = 0x12;
inline constexpr std::uint8_t LocalFunction = 0x02;
inline constexpr std::uint8_t GlobalObject = 0x11;
inline constexpr std::uint8_t WeakFunction = 0x22;

struct ElfSection {
    std::string Name;
    std::uint32_t Address = 0;
    Bytes Data;
};

struct ElfSymbol {
    std::string Name;
    std::uint32_t Value = 0;
    std::uint8_t Info = GlobalFunction;
};

// Where the parts of a built object lie, for tests that damage them.
struct ElfLayout {
    std::size_t SectionHeaders = 0;   // e_shoff
    std::size_t SectionHeaderSize = 40;
    std::vector<std::size_t> SectionIndexByOrder; // index of each added section
    std::size_t SymtabIndex = 0;      // 0 when left out
    std::size_t StrtabIndex = 0;
    std::size_t SymbolsOffset = 0;
    std::size_t StringsOffset = 0;

    std::size_t SectionHeader(std::size_t index) const { return SectionHeaders + SectionHeaderSize * index; }
};

class ElfWriter {
public:
    // Words are written little-endian.
    ElfWriter& Text(std::uint32_t address, const std::vector<std::uint32_t>& words);
    ElfWriter& Section(std::string name, std::uint32_t address, Bytes data);
    ElfWriter& Function(std::string name, std::uint32_t address, std::uint8_t info = GlobalFunction);
    ElfWriter& Machine(std::uint16_t machine);
    ElfWriter& WithoutSymtab();
    ElfWriter& WithoutStrtab();

    // The object; with `layout`, also where its parts lie.
    Bytes Build(ElfLayout* layout = nullptr) const;

private:
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
    std::uint16_t machine_ = 8;
    bool symtab_ = true;
    bool strtab_ = true;
};

Bytes WordBytes(const std::vector<std::uint32_t>& words);
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);

} // namespace divevavavozo::testing
