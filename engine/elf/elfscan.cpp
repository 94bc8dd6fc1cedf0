#include "engine/elf/elfscan.h"

#include "engine/common/result.h"
#include "engine/elf/elfformat.h"
#include "engine/elf/fileregion.h"
#include "engine/elf/objectkind.h"
#include "engine/elf/sourcereader.h"

#include <algorithm>
#include <array>

namespace divevavavozo {

namespace {

constexpr std::uint8_t ListedInfo = elf::SymbolInfo(elf::STB_GLOBAL, elf::STT_FUNC);
// Names that are only shown in warnings, never listed.
constexpr std::size_t UnlistedNameLimit = 255;
// Far beyond any real object, whose names add up to kilobytes; it keeps a
// hostile symbol table whose many entries share one huge unterminated name
// from filling the memory with text.
constexpr std::size_t MaxListedNameBytes = std::size_t{64} << 20;

// The smallest section header that holds every field read.
constexpr std::int64_t SectionHeaderSize = 40;

class Scanner {
public:
    Scanner(std::span<const std::uint8_t> bytes, std::string_view sourceName)
        : bytes_(bytes), reader_(bytes), sourceName_(sourceName)
    {
    }

    Result<ElfScanResult> Scan();
    Diagnostics& Problems() { return problems_; }

private:
    struct SectionIndices {
        std::int64_t Text = 0;
        std::int64_t Symtab = 0;
        std::int64_t Strtab = 0;
    };
    struct Region {
        std::int64_t Offset = 0;
        std::int64_t Size = 0;
    };

    Result<> CheckIdentity();
    Result<> ReadSectionTable();
    std::int64_t Header(std::int64_t index, std::int64_t field) const { return tableOffset_ + entrySize_ * index + field; }
    std::uint32_t U32At(std::int64_t at);
    Result<Region> SectionRegion(std::int64_t index, std::string_view what);
    SectionIndices FindSections(std::int64_t nameTableOffset, ElfScanResult& result);
    void KeepAllocated(std::int64_t index, std::int64_t nameAt, ElfScanResult& result);
    Result<TextSectionInfo> ReadText(std::int64_t index);
    Result<> ReadRelocations(std::int64_t nameTableOffset, std::int64_t textIndex, ElfScanResult& result);
    Result<> ListSymbols(const SectionIndices& indices, ElfScanResult& result);
    void KeepUnlisted(std::int64_t at, std::int64_t nameAt, ElfScanResult& result);
    void KeepObject(std::int64_t at, std::int64_t nameAt, ElfScanResult& result);
    FunctionEntry Symbol(std::int64_t at);
    void Warn(DiagnosticKind kind, std::string text)
    {
        Diagnostic& warning = problems_.emplace_back(kind, "the object " + text);
        warning.File = std::string(sourceName_);
    }

    std::span<const std::uint8_t> bytes_;
    SourceReader reader_;
    std::string_view sourceName_;
    Diagnostics problems_;
    std::int64_t tableOffset_ = 0;
    std::int64_t entrySize_ = 0;
    std::int64_t sectionCount_ = 0;
    std::int64_t nameTableIndex_ = 0;
};

std::uint32_t Scanner::U32At(std::int64_t at)
{
    reader_.Seek(at);
    return reader_.ReadU32();
}

// Only ELF32 little-endian objects are read; the fields of anything else lie
// elsewhere and would be read as nonsense.
Result<> Scanner::CheckIdentity()
{
    reader_.Seek(elf::EI_MAG0);
    for (const auto expected : elf::ElfMagic) {
        if (reader_.ReadByte() != expected)
            return Failure{"is not an ELF object: it does not begin with the bytes 7F 45 4C 46", 0, DiagnosticKind::NotElf};
    }
    reader_.Seek(elf::EI_CLASS);
    if (const int elfClass = reader_.ReadByte(); elfClass != elf::ELFCLASS32)
        return Failure{"is not a 32-bit ELF object (its class byte is " + std::to_string(elfClass) + ")", 0,
                       DiagnosticKind::NotElf32};
    reader_.Seek(elf::EI_DATA);
    if (const int data = reader_.ReadByte(); data != elf::ELFDATA2LSB)
        return Failure{"is not a little-endian ELF object (its data byte is " + std::to_string(data) + ")", 0,
                       DiagnosticKind::NotLittleEndian};
    // The fields missing from a file cut short inside its header would read
    // as 0, which looks like a sound object without sections.
    if (reader_.Length() < elf::FileHeaderSize)
        return Failure{"is damaged: it ends inside its ELF header"};
    reader_.Seek(elf::e_type);
    const std::uint16_t type = reader_.ReadU16();
    return CheckObjectKind(type, reader_.ReadU16());
}

Result<> Scanner::ReadSectionTable()
{
    tableOffset_ = U32At(elf::e_shoff);
    reader_.Seek(elf::e_shentsize);
    entrySize_ = reader_.ReadU16();
    sectionCount_ = reader_.ReadU16();
    nameTableIndex_ = reader_.ReadU16();
    if (!RegionInFile(tableOffset_, sectionCount_ * entrySize_, reader_.Length()))
        return Failure{"is damaged: its section header table lies outside the file"};
    // Shorter headers would overlap, and their fields be read from the next one.
    if (sectionCount_ != 0 && entrySize_ < SectionHeaderSize)
        return Failure{"is damaged: its e_shentsize (" + std::to_string(entrySize_) + ") is below the " +
                       std::to_string(SectionHeaderSize) + " bytes of a section header"};
    // Names would be read from wherever the missing header's bytes point.
    if (nameTableIndex_ != 0 && nameTableIndex_ >= sectionCount_)
        return Failure{"is damaged: its e_shstrndx (" + std::to_string(nameTableIndex_) +
                       ") is not below its e_shnum (" + std::to_string(sectionCount_) + ")"};
    return {};
}

// The section's bytes, which must lie in the file.
Result<Scanner::Region> Scanner::SectionRegion(std::int64_t index, std::string_view what)
{
    const Region region{U32At(Header(index, elf::sh_offset)), U32At(Header(index, elf::sh_size))};
    if (!RegionInFile(region.Offset, region.Size, reader_.Length()))
        return Failure{"is damaged: the sh_offset and sh_size of its " + std::string(what) +
                       " section put it outside the file"};
    return region;
}

// The first section of each name wins; 0 means no section of that name.
Scanner::SectionIndices Scanner::FindSections(std::int64_t nameTableOffset, ElfScanResult& result)
{
    SectionIndices indices;
    const std::array<std::pair<std::string_view, std::int64_t*>, 3> wanted{
        {{".text", &indices.Text}, {".symtab", &indices.Symtab}, {".strtab", &indices.Strtab}}};
    for (std::int64_t k = 0; k < sectionCount_; ++k) {
        const std::int64_t nameAt = nameTableOffset + U32At(Header(k, elf::sh_name));
        for (const auto& [name, index] : wanted) {
            reader_.Seek(nameAt);
            if (*index == 0 && reader_.NameEquals(name))
                *index = k;
        }
        KeepAllocated(k, nameAt, result);
        reader_.Seek(nameAt);
        result.HasLineTable = result.HasLineTable || reader_.NameEquals(".debug_line");
    }
    return indices;
}

// Code and data the device holds at fixed addresses, which a block's
// instructions may reach for. The linker's notes about the object are
// allocated too, but no code reads them, and neither does any read the
// unwinding tables that libgcc's objects bring (.eh_frame) but an unwinder,
// which no block has.
void Scanner::KeepAllocated(std::int64_t index, std::int64_t nameAt, ElfScanResult& result)
{
    const std::uint32_t type = U32At(Header(index, elf::sh_type));
    const std::uint32_t flags = U32At(Header(index, elf::sh_flags));
    if ((type != elf::SHT_PROGBITS && type != elf::SHT_NOBITS) || (flags & elf::SHF_ALLOC) == 0)
        return;
    AllocatedSection section{{}, U32At(Header(index, elf::sh_addr)), U32At(Header(index, elf::sh_size))};
    reader_.Seek(nameAt);
    section.Name = reader_.ReadName(UnlistedNameLimit);
    if (section.Size != 0 && section.Name != ".MIPS.abiflags" && section.Name != ".reginfo" &&
        section.Name != ".eh_frame" && section.Name != ".eh_frame_hdr")
        result.Sections.push_back(std::move(section));
}

Result<TextSectionInfo> Scanner::ReadText(std::int64_t index)
{
    TextSectionInfo text;
    text.TextAddress = Word(U32At(Header(index, elf::sh_addr)));
    text.TextOffset = U32At(Header(index, elf::sh_offset));
    text.TextSize = U32At(Header(index, elf::sh_size));
    // A last word may run up to 3 bytes past the end; those read as zeros.
    const std::int64_t length = reader_.Length();
    if (text.TextSize != 0 &&
        (text.TextOffset >= length || !RegionInFile(text.TextOffset, text.TextSize, length + 3)))
        return Failure{"is damaged: its .text section lies outside the file"};
    return text;
}

Result<> Scanner::ReadRelocations(std::int64_t nameTableOffset, std::int64_t textIndex, ElfScanResult& result)
{
    auto relocations = ReadTextRelocations(bytes_, {tableOffset_, entrySize_, sectionCount_, nameTableOffset},
                                           static_cast<std::uint32_t>(textIndex), result.TextAddress, result.TextSize);
    if (!relocations)
        return Failure{relocations.Why()};
    result.Relocations = std::move(*relocations);
    return {};
}

Result<> Scanner::ListSymbols(const SectionIndices& indices, ElfScanResult& result)
{
    if (indices.Symtab == 0)
        return {};
    const auto symbols = SectionRegion(indices.Symtab, ".symtab");
    if (!symbols)
        return Failure{symbols.Why()};
    std::int64_t strOffset = 0;
    if (indices.Strtab != 0) {
        const auto strings = SectionRegion(indices.Strtab, ".strtab");
        if (!strings)
            return Failure{strings.Why()};
        strOffset = strings->Offset;
    }
    std::size_t nameBytes = 0;
    const std::int64_t end = symbols->Offset + symbols->Size;
    for (std::int64_t at = symbols->Offset; at + elf::SymbolSize <= end; at += elf::SymbolSize) {
        const std::int64_t nameAt = strOffset + U32At(at + elf::st_name);
        reader_.Seek(at + elf::st_info);
        const std::uint8_t info = reader_.ReadByte();
        if (nameAt > reader_.Length()) {
            const auto left = (end - at) / elf::SymbolSize;
            Warn(DiagnosticKind::NameOutsideFile, "has a symbol whose name lies beyond the end of the file; the " + std::to_string(left) +
                 " symbols from there on were not read");
            break;
        }
        if ((info & 0xF) == elf::STT_OBJECT) {
            KeepObject(at, nameAt, result);
            continue;
        }
        if ((info & 0xF) != elf::STT_FUNC)
            continue;
        // Names beginning with "_" are never listed, so they need not be read whole.
        reader_.Seek(nameAt);
        if (info != ListedInfo || reader_.ReadByte() == '_') {
            KeepUnlisted(at, nameAt, result);
            continue;
        }
        FunctionEntry function = Symbol(at);
        reader_.Seek(nameAt);
        function.Name = reader_.ReadName();
        if ((nameBytes += function.Name.size()) > MaxListedNameBytes)
            return Failure{"is damaged: the names of its functions add up to more than 64 MiB"};
        if (function.Name == "main")
            result.MainAddress = function.Address;
        result.Functions.push_back(std::move(function));
    }
    return {};
}

// The symbol's fields but its name.
FunctionEntry Scanner::Symbol(std::int64_t at)
{
    FunctionEntry function{Word(U32At(at + elf::st_value)), {}, U32At(at + elf::st_size)};
    reader_.Seek(at + elf::st_other);
    function.Other = reader_.ReadByte();
    return function;
}

void Scanner::KeepUnlisted(std::int64_t at, std::int64_t nameAt, ElfScanResult& result)
{
    FunctionEntry function = Symbol(at);
    reader_.Seek(nameAt);
    function.Name = reader_.ReadName(UnlistedNameLimit);
    result.UnlistedFunctions.push_back(std::move(function));
}

// Far beyond a real object's variables; a hostile table of millions of them
// names no more.
constexpr std::size_t MaxObjects = std::size_t{1} << 20;

void Scanner::KeepObject(std::int64_t at, std::int64_t nameAt, ElfScanResult& result)
{
    const FunctionEntry symbol = Symbol(at);
    if (symbol.Size == 0 || result.Objects.size() >= MaxObjects)
        return;
    reader_.Seek(nameAt);
    result.Objects.push_back({symbol.Address.Value(), symbol.Address.Value() + symbol.Size,
                              reader_.ReadName(UnlistedNameLimit)});
}

Result<ElfScanResult> Scanner::Scan()
{
    if (auto identity = CheckIdentity(); !identity)
        return identity.Error();
    if (auto table = ReadSectionTable(); !table)
        return Failure{table.Why()};
    const std::int64_t nameTableOffset = U32At(Header(nameTableIndex_, elf::sh_offset));
    ElfScanResult result;
    result.Flags = U32At(elf::e_flags);
    const SectionIndices indices = FindSections(nameTableOffset, result);
    if (indices.Text == 0) {
        Warn(DiagnosticKind::NoText, "has no .text section; there are no words to convert");
    } else {
        const auto text = ReadText(indices.Text);
        if (!text)
            return Failure{text.Why()};
        static_cast<TextSectionInfo&>(result) = *text;
        if (auto relocations = ReadRelocations(nameTableOffset, indices.Text, result); !relocations)
            return Failure{relocations.Why()};
    }
    if (auto symbols = ListSymbols(indices, result); !symbols)
        return Failure{symbols.Why()};
    std::stable_sort(result.Objects.begin(), result.Objects.end(),
                     [](const DataSymbol& a, const DataSymbol& b) { return a.Start < b.Start; });
    std::stable_sort(result.UnlistedFunctions.begin(), result.UnlistedFunctions.end(),
                     [](const FunctionEntry& a, const FunctionEntry& b) { return a.Address.Value() < b.Address.Value(); });
    return result;
}

// What is not an object of ours at all is "the file"; the rest is "the object".
Diagnostic Refusal(const Failure& failure, std::string_view sourceName)
{
    const DiagnosticKind kind = failure.Kind.value_or(DiagnosticKind::Damaged);
    const bool object = kind == DiagnosticKind::Damaged || kind == DiagnosticKind::NotLinked;
    Diagnostic refusal{kind, (object ? "the object " : "the file ") + failure.Why};
    refusal.File = std::string(sourceName);
    return refusal;
}

} // namespace

ElfScan ScanElf(std::span<const std::uint8_t> bytes, std::string_view sourceName)
{
    Scanner scanner(bytes, sourceName);
    ElfScan scan;
    if (auto result = scanner.Scan())
        scan.Result = std::move(*result);
    else
        scanner.Problems().push_back(Refusal(result.Error(), sourceName));
    scan.Problems = std::move(scanner.Problems());
    return scan;
}

} // namespace divevavavozo
