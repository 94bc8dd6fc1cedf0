/*
 * Reads an ELF32 object into an ElfScanResult: its .text, allocated sections, relocations and
 * symbols. ScanElf runs a Scanner, whose Scan goes from the file header to the section table and
 * from there to the sections, since each stage gives the offsets and sizes the next one relies on.
 * The first failure ends the scan and becomes a Diagnostic; oddities that leave the rest readable
 * become warnings and the scan goes on.
 */
#include "engine/elf/elfscan.h"

#include "engine/common/result.h"
#include "engine/common/shares.h"
#include "engine/elf/elfformat.h"
#include "engine/elf/objectkind.h"
#include "engine/elf/sectionheader.h"
#include "engine/elf/symboltable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace divevavavozo {

namespace {

// Serves one scan. It holds views of the bytes and the source name, so both must outlive it.
// Failure texts begin with a verb ("is damaged: ..."), because the subject is put in front later,
// by Warn or by Refusal.
class Scanner {
public:
    Scanner(ByteSpan bytes, std::string_view sourceName) : bytes_(bytes), sourceName_(sourceName) {}

    // Fills headers_ and sectionNames_ on the way, which the later steps read.
    Result<ElfScanResult> Scan();
    // Not const, so that ScanElf can add the refusal and then move the list out.
    Diagnostics& Problems() { return problems_; }

private:
    struct SectionIndices {
        std::uint32_t Text = 0;
        std::uint32_t Symtab = 0;
        std::uint32_t Strtab = 0;
    };

    Result<> CheckIdentity() const;
    Result<> ReadSectionTable();
    Result<> CheckAddresses() const;
    SectionIndices FindSections(ElfScanResult& result) const;
    void KeepAllocated(const SectionHeader& header, ElfScanResult& result) const;
    Result<TextSectionInfo> ReadText(const SectionHeader& header) const;
    Result<> ReadRelocations(std::uint32_t textIndex, ElfScanResult& result) const;
    Result<SymbolTable> ListSymbols(const SectionIndices& indices) const;
    // `text` continues the words "the object", as in "the object has no .text section". The name
    // is copied, so the warning can outlive the scanner.
    void Warn(DiagnosticKind kind, std::string text)
    {
        Diagnostic& warning = problems_.emplace_back(kind, "the object " + text);
        warning.File = std::string(sourceName_);
    }

    ByteSpan bytes_;
    std::string_view sourceName_;
    Diagnostics problems_;
    std::vector<SectionHeader> headers_;
    ByteSpan sectionNames_; // empty when the object names no section name table
};

// Only ELF32 little-endian objects are read; the fields of anything else lie
// elsewhere and would be read as nonsense.
Result<> Scanner::CheckIdentity() const
{
    // The size is tested first, so that the comparison does not run past the end of a shorter
    // file. A file of 3 bytes is thus not ELF, while one of 20 bytes with the right start is a
    // damaged object.
    if (bytes_.size() < sizeof elf::ElfMagic || !std::equal(std::begin(elf::ElfMagic), std::end(elf::ElfMagic), bytes_.begin()))
        return Failure{"is not an ELF object: it does not begin with the bytes 7F 45 4C 46", 0, DiagnosticKind::NotElf};
    // From here on every field of the 52-byte file header can be read without a further check.
    if (bytes_.size() < static_cast<std::size_t>(elf::FileHeaderSize))
        return Failure{"is damaged: it ends inside its ELF header"};
    if (const int elfClass = bytes_[elf::EI_CLASS]; elfClass != elf::ELFCLASS32)
        return Failure{"is not a 32-bit ELF object (its class byte is " + std::to_string(elfClass) + ")", 0,
                       DiagnosticKind::NotElf32};
    if (const int data = bytes_[elf::EI_DATA]; data != elf::ELFDATA2LSB)
        return Failure{"is not a little-endian ELF object (its data byte is " + std::to_string(data) + ")", 0,
                       DiagnosticKind::NotLittleEndian};
    return CheckObjectKind(U16At(bytes_, elf::e_type), U16At(bytes_, elf::e_machine));
}

// Fills headers_ and, when the object names a name table, sectionNames_. The checks come before
// the reads that depend on them: the table lies in the file, its entries are long enough, and the
// name table's index is in range.
Result<> Scanner::ReadSectionTable()
{
    const std::uint32_t entrySize = U16At(bytes_, elf::e_shentsize);
    const std::uint32_t count = U16At(bytes_, elf::e_shnum);
    const std::uint32_t nameTableIndex = U16At(bytes_, elf::e_shstrndx);
    // The table takes count times entrySize bytes: 12 headers of 40 bytes need 480 from e_shoff
    // on. Entries may be longer than 40 bytes, so the object's own size is used.
    const auto table = FileRegion(bytes_, U32At(bytes_, elf::e_shoff), std::uint64_t{count} * entrySize,
                                  "is damaged: its section header table lies outside the file");
    if (!table)
        return table.Error();
    // Shorter headers would overlap, and their fields be read from the next one.
    if (count != 0 && entrySize < elf::SectionHeaderSize)
        return Failure{"is damaged: its e_shentsize (" + std::to_string(entrySize) + ") is below the " +
                       std::to_string(elf::SectionHeaderSize) + " bytes of a section header"};
    // Names would be read from wherever the missing header's bytes point.
    if (nameTableIndex != 0 && nameTableIndex >= count)
        return Failure{"is damaged: its e_shstrndx (" + std::to_string(nameTableIndex) +
                       ") is not below its e_shnum (" + std::to_string(count) + ")"};
    // An object without sections may give an entry size of 0, which the check above lets through,
    // so its table is not read.
    if (count != 0)
        headers_ = ReadSectionHeaders(*table, entrySize);
    // Index 0 stands for no name table; sectionNames_ then stays empty and the scan goes on.
    if (nameTableIndex == 0)
        return {};
    // In range, as an index other than 0 was found to be below the count.
    const SectionHeader& nameTable = headers_[nameTableIndex];
    const auto names = FileRegion(bytes_, nameTable.Offset, nameTable.Size,
                                  "is damaged: the sh_offset and sh_size of its section name table put it outside the file");
    if (!names)
        return names.Error();
    sectionNames_ = *names;
    return {};
}

// Every section the device holds lies within its address space.
Result<> Scanner::CheckAddresses() const
{
    for (const auto& header : headers_) {
        if ((header.Flags & elf::SHF_ALLOC) == 0)
            continue;
        // The name serves the message only: one that cannot be read does not refuse the object,
        // and the section is called "unnamed".
        const std::string name = TableName(sectionNames_, header.Name, UnlistedNameLimit).value_or("");
        if (auto fits = AddressesFit(header, name.empty() ? std::string("unnamed") : name); !fits)
            return fits.Error();
    }
    return {};
}

// The first section of each name wins; 0 means no section of that name.
Scanner::SectionIndices Scanner::FindSections(ElfScanResult& result) const
{
    SectionIndices indices;
    // Each name is paired with the field that takes its index, so one loop over the headers looks
    // for all three.
    const std::array<std::pair<std::string_view, std::uint32_t*>, 3> wanted{
        {{".text", &indices.Text}, {".symtab", &indices.Symtab}, {".strtab", &indices.Strtab}}};
    for (std::uint32_t k = 0; k < headers_.size(); ++k) {
        for (const auto& [name, index] : wanted) {
            // An index that is no longer 0 is left alone, which makes the first match win. Section
            // 0 is the null entry of the ELF format, so 0 is free to mean "none".
            if (*index == 0 && TableNameIs(sectionNames_, headers_[k].Name, name))
                *index = k;
        }
        KeepAllocated(headers_[k], result);
        result.HasLineTable = result.HasLineTable || TableNameIs(sectionNames_, headers_[k].Name, ".debug_line");
    }
    return indices;
}

// Code and data the device holds at fixed addresses, which a block's
// instructions may reach for. The linker's notes about the object are
// allocated too, but no code reads them, and neither does any read the
// unwinding tables that libgcc's objects bring (.eh_frame) but an unwinder,
// which no block has.
void Scanner::KeepAllocated(const SectionHeader& header, ElfScanResult& result) const
{
    if ((header.Type != elf::SHT_PROGBITS && header.Type != elf::SHT_NOBITS) || (header.Flags & elf::SHF_ALLOC) == 0)
        return;
    AllocatedSection section{TableName(sectionNames_, header.Name, UnlistedNameLimit).value_or(""), header.Address,
                             header.Size};
    // An empty section covers no address, so nothing could reach into it.
    if (section.Size != 0 && section.Name != ".MIPS.abiflags" && section.Name != ".reginfo" &&
        section.Name != ".eh_frame" && section.Name != ".eh_frame_hdr")
        result.Sections.push_back(std::move(section));
}

// Every word of .text lies in the file, the last one whole, so that no word
// is read past its end.
Result<TextSectionInfo> Scanner::ReadText(const SectionHeader& header) const
{
    TextSectionInfo text;
    text.TextAddress = Word(header.Address);
    text.TextOffset = header.Offset;
    text.TextSize = header.Size;
    // An empty .text has no words to read, so its offset is not held against the object.
    if (text.TextSize != 0) {
        if (auto words = FileRegion(bytes_, text.TextOffset, 4 * text.Words(),
                                    "is damaged: its .text section lies outside the file");
            !words)
            return words.Error();
    }
    return text;
}

// Needs TextAddress and TextSize in `result`, so ReadText has to come first. It writes nothing
// there but Relocations.
Result<> Scanner::ReadRelocations(std::uint32_t textIndex, ElfScanResult& result) const
{
    auto relocations = ReadTextRelocations(bytes_, headers_, sectionNames_, textIndex, result.TextAddress,
                                           result.TextSize);
    if (!relocations)
        return relocations.Error();
    result.Relocations = std::move(*relocations);
    return {};
}

Result<SymbolTable> Scanner::ListSymbols(const SectionIndices& indices) const
{
    // An object without symbols is no failure; it gives an empty table.
    if (indices.Symtab == 0)
        return SymbolTable{};
    const auto symbols = SectionBytes(bytes_, headers_[indices.Symtab], ".symtab");
    if (!symbols)
        return symbols.Error();
    // Stays empty when there is no .strtab; the symbols are read all the same.
    ByteSpan strings;
    if (indices.Strtab != 0) {
        const auto found = SectionBytes(bytes_, headers_[indices.Strtab], ".strtab");
        if (!found)
            return found.Error();
        strings = *found;
    }
    return ReadSymbolTable(*symbols, strings);
}

Result<ElfScanResult> Scanner::Scan()
{
    if (auto identity = CheckIdentity(); !identity)
        return identity.Error();
    if (auto table = ReadSectionTable(); !table)
        return table.Error();
    ElfScanResult result;
    result.Flags = U32At(bytes_, elf::e_flags);
    // Also fills result.Sections and HasLineTable while it looks for the three sections.
    const SectionIndices indices = FindSections(result);
    if (indices.Text == 0) {
        Warn(DiagnosticKind::NoText, "has no .text section; there are no words to convert");
    } else {
        const auto text = ReadText(headers_[indices.Text]);
        if (!text)
            return text.Error();
        // Assigns the TextSectionInfo part alone, so the flags and sections already in `result`
        // are kept.
        static_cast<TextSectionInfo&>(result) = *text;
    }
    if (auto placed = CheckAddresses(); !placed)
        return placed.Error();
    // Neither reads what the other makes, and each takes long for an object
    // of 200,000 functions: they are read side by side.
    Result<> relocations;
    Result<SymbolTable> symbols = SymbolTable{};
    // The condition weighs the size of the symbol table: 3,200,000 bytes at 16 each are 200,000
    // symbols. The two tasks share no data that either writes: one sets `relocations` and
    // result.Relocations, the other `symbols`. Keep it so when adding to them.
    BothAtOnce(
        indices.Symtab != 0 && headers_[indices.Symtab].Size / elf::SymbolSize >= SymbolsWorthAThread,
        [&] {
            if (indices.Text != 0)
                relocations = ReadRelocations(indices.Text, result);
        },
        [&] { symbols = ListSymbols(indices); });
    // Looked at only after both tasks are done. When both fail, the relocations' failure is the
    // one told.
    if (!relocations)
        return relocations.Error();
    if (!symbols)
        return symbols.Error();
    // The symbols read before the bad name are kept, so this is a warning and not a failure.
    if (symbols->Unread != 0)
        Warn(DiagnosticKind::NameOutsideFile, "has a symbol whose name lies beyond the end of its string table; the " +
                                                  std::to_string(symbols->Unread) +
                                                  " symbols from there on were not read");
    result.Functions = std::move(symbols->Functions);
    result.UnlistedFunctions = std::move(symbols->UnlistedFunctions);
    result.Objects = std::move(symbols->Objects);
    result.MainAddress = symbols->MainAddress;
    return result;
}

// What is not an object of ours at all is "the file"; the rest is "the object".
Diagnostic Refusal(const Failure& failure, std::string_view sourceName)
{
    // A failure that names no kind counts as damage. "is damaged: it ends inside its ELF header"
    // thus becomes "the object is damaged: ...", while NotElf gives "the file is not an ELF
    // object: ...".
    const DiagnosticKind kind = failure.Kind.value_or(DiagnosticKind::Damaged);
    const bool object = kind == DiagnosticKind::Damaged || kind == DiagnosticKind::NotLinked;
    Diagnostic refusal{kind, (object ? "the object " : "the file ") + failure.Why};
    refusal.File = std::string(sourceName);
    return refusal;
}

} // namespace

// Result is set only when the scan succeeds, while Problems is filled either way: warnings given
// before a failure are kept, and the refusal comes after them.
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
