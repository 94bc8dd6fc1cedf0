/*
 * Turns the relocation section kept for .text into entries sorted by word, and gathers what is
 * known of the sections their symbols lie in. The search for that section comes first, and an
 * object without one gets an almost empty result at little cost. Otherwise the entries are decoded
 * and checked, then data symbols and address words are filed under their sections, and lastly the
 * file bytes of sections named by a %hi are attached. Sections keep the index they have in the
 * header table, so sh_info and st_shndx values index both alike. A failure at any step drops the
 * whole result.
 */
#include "engine/elf/relocations.h"

#include "engine/elf/elfformat.h"

#include <algorithm>
#include <unordered_map>

namespace divevavavozo {

namespace {

// Counted in bytes of the string table, before any conversion to UTF-8; it cuts symbol names as
// well as section names.
constexpr std::size_t SectionNameLimit = 255;

// Holds views, not copies, for the length of one read. The names in the result are strings of
// their own, but ObjectSection::Bytes still points into the source, which must therefore outlive
// the result.
class RelocationReader {
public:
    RelocationReader(ByteSpan bytes, std::span<const SectionHeader> sections, ByteSpan sectionNames)
        : bytes_(bytes), sections_(sections), sectionNames_(sectionNames)
    {
    }

    Result<TextRelocations> Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize) const;

private:
    ObjectSection Section(const SectionHeader& header) const;
    Result<std::vector<TextRelocation>> Entries(const SectionHeader& rel, Word textAddress,
                                                std::uint32_t textSize) const;
    Result<void> ReadDataSymbols(std::uint32_t symtabIndex, std::vector<ObjectSection>& sections) const;
    Result<void> ReadAddressWords(const SectionHeader& rel, ObjectSection& section) const;

    ByteSpan bytes_;
    std::span<const SectionHeader> sections_;
    ByteSpan sectionNames_;
};

// Copies the header's fields and leaves Bytes, Symbols and AddressWords empty for the later steps
// of Read. A name that starts past the name table becomes an empty one instead of a failure.
ObjectSection RelocationReader::Section(const SectionHeader& header) const
{
    ObjectSection section;
    section.Type = header.Type;
    section.Flags = header.Flags;
    section.Address = header.Address;
    section.Size = header.Size;
    // ELF lets both 0 and 1 mean no constraint; making them one value spares users of Alignment a
    // zero divisor.
    section.Alignment = std::max<std::uint32_t>(header.Alignment, 1);
    section.Name = TableName(sectionNames_, header.Name, SectionNameLimit).value_or("");
    return section;
}

Result<std::vector<TextRelocation>> RelocationReader::Entries(const SectionHeader& rel, Word textAddress,
                                                               std::uint32_t textSize) const
{
    const auto relocations = SectionBytes(bytes_, rel, "relocation");
    if (!relocations)
        return relocations.Error();
    // Section 0 is the reserved null entry, so a link of 0 means no symbol table.
    if (rel.Link == 0 || rel.Link >= sections_.size())
        return Failure{"is damaged: the sh_link of its relocation section for .text names no section"};
    const auto symbols = SectionBytes(bytes_, sections_[rel.Link], "symbol table");
    if (!symbols)
        return symbols.Error();
    // Rounds down, so a partial symbol at the end cannot be named, and the field reads below stay
    // inside the table.
    const std::size_t symbolCount = symbols->size() / elf::SymbolSize;

    std::vector<TextRelocation> entries;
    // Runs parallel to entries and is used for the pairing alone, as TextRelocation does not keep
    // the symbol's index.
    std::vector<std::uint32_t> symbolOf;
    entries.reserve(relocations->size() / elf::RelSize);
    symbolOf.reserve(relocations->size() / elf::RelSize);
    for (std::size_t at = 0; at + elf::RelSize <= relocations->size(); at += elf::RelSize) {
        // In a linked object r_offset is an address. One below .text wraps to a huge unsigned
        // offset, so the single comparison with textSize catches both sides: with .text at 0x1000,
        // address 0x0FFC gives 0xFFFFFFFC.
        const std::uint32_t offset = U32At(*relocations, at + elf::r_offset) - textAddress.Value();
        const std::uint32_t info = U32At(*relocations, at + elf::r_info);
        // MIPS16e and microMIPS code is not MIPS32 words: its relocations,
        // on its halfwords, say nothing the rewrite can use, and the checks
        // name such functions as code the interpreter cannot call.
        const auto type = static_cast<std::uint8_t>(info & 0xFF);
        // One that lies outside .text is not skipped but falls through to the failure below.
        if (type >= elf::R_MIPS16_FIRST && type <= elf::R_MICROMIPS_LAST && offset < textSize)
            continue;
        if (offset >= textSize || offset % 4 != 0)
            return Failure{"is damaged: a relocation of .text lies outside its words"};
        // The low 8 bits of r_info are the type and the upper 24 the symbol: 0x00000705 is type 5
        // of symbol 7.
        const std::uint32_t symbolIndex = info >> 8;
        if (symbolIndex >= symbolCount)
            return Failure{"is damaged: a relocation of .text names symbol " + std::to_string(symbolIndex) +
                           ", beyond its symbol table"};
        const std::size_t symbol = symbolIndex * elf::SymbolSize;
        const std::uint16_t shndx = U16At(*symbols, symbol + elf::st_shndx);
        // Index 0 marks an undefined symbol, and those from SHN_LORESERVE up are special values,
        // such as the one for absolute symbols, rather than places in the table.
        const bool inASection = shndx != 0 && shndx < elf::SHN_LORESERVE && shndx < sections_.size();
        TextRelocation entry{offset / 4, type, inASection ? shndx : NoSection};
        const std::uint32_t size = U32At(*symbols, symbol + elf::st_size);
        // The low 4 bits of st_info are the symbol's type, the upper ones its binding. For
        // anything but a sized object, ObjectStart and ObjectEnd both stay 0.
        if (((*symbols)[symbol + elf::st_info] & 0xF) == elf::STT_OBJECT && size > 0) {
            entry.ObjectStart = U32At(*symbols, symbol + elf::st_value);
            entry.ObjectEnd = entry.ObjectStart + size;
        }
        entries.push_back(entry);
        symbolOf.push_back(symbolIndex);
    }
    // A %hi is completed by the next %lo of its symbol; one pass from the end
    // finds each.
    std::unordered_map<std::uint32_t, std::uint64_t> nextLow;
    // Must run before the sort, which would put entries out of step with symbolOf. Several %hi may
    // share one %lo: with %hi at words 10 and 12 and %lo at words 13 and 20, all of one symbol,
    // the walk back meets 20, then 13, and both %hi get 13.
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].Type == elf::R_MIPS_LO16)
            nextLow[symbolOf[i]] = entries[i].Word;
        else if (entries[i].Type == elf::R_MIPS_HI16) {
            const auto low = nextLow.find(symbolOf[i]);
            entries[i].PairedLow = low == nextLow.end() ? NoWord : low->second;
        }
    }
    // A linker writes them in the order of their words, so most need no sort.
    const auto byWord = [](const TextRelocation& a, const TextRelocation& b) { return a.Word < b.Word; };
    // Stable, so that several relocations of one word keep the order the object gave them.
    if (!std::is_sorted(entries.begin(), entries.end(), byWord))
        std::stable_sort(entries.begin(), entries.end(), byWord);
    return entries;
}

// Entries has to come before ReadDataSymbols, which indexes the header table with sh_link
// unchecked.
Result<TextRelocations> RelocationReader::Read(std::uint32_t textIndex, Word textAddress, std::uint32_t textSize) const
{
    TextRelocations result;
    result.TextIndex = textIndex;
    // Most objects keep no relocations: they cost one look at each type.
    const auto textRelocations = std::find_if(sections_.begin() + std::min<std::size_t>(1, sections_.size()),
                                              sections_.end(), [textIndex](const SectionHeader& header) {
                                                  return header.Type == elf::SHT_REL && header.Info == textIndex;
                                              });
    // Present is still false here, and Sections and Entries are empty, so nothing may index
    // Sections by section number unless Present is set.
    if (textRelocations == sections_.end())
        return result;
    for (const SectionHeader& header : sections_)
        result.Sections.push_back(Section(header));
    for (const SectionHeader& header : sections_) {
        // sh_info comes from the object, so it is checked before it serves as an index. An empty
        // relocation section marks nothing.
        if (header.Type == elf::SHT_REL && header.Info != textIndex && header.Info < sections_.size() &&
            header.Size != 0)
            result.Sections[header.Info].HoldsAddresses = true;
    }
    auto entries = Entries(*textRelocations, textAddress, textSize);
    if (!entries)
        return entries.Error();
    if (auto symbols = ReadDataSymbols(textRelocations->Link, result.Sections); !symbols)
        return symbols.Error();
    for (const SectionHeader& header : sections_) {
        if (header.Type == elf::SHT_REL && &header != &*textRelocations && header.Info < sections_.size()) {
            if (auto words = ReadAddressWords(header, result.Sections[header.Info]); !words)
                return words.Error();
        }
    }
    result.Present = true;
    result.Entries = std::move(*entries);
    // The bytes of each section a %hi names, which a block may carry.
    for (const auto& entry : result.Entries) {
        // Non-empty Bytes mean that an earlier %hi already brought the section in. Types other
        // than SHT_PROGBITS are passed over, since a .bss, for one, has a size but no bytes in the
        // file to check or point at.
        if (entry.Type != elf::R_MIPS_HI16 || entry.Section == NoSection)
            continue;
        auto& section = result.Sections[entry.Section];
        if (section.Type != elf::SHT_PROGBITS || !section.Bytes.empty() || section.Size == 0)
            continue;
        const auto bytes = SectionBytes(bytes_, sections_[entry.Section], section.Name);
        if (!bytes)
            return bytes.Error();
        section.Bytes = *bytes;
    }
    return result;
}

// Data that a block may carry: sections that are allocated and not code.
bool IsData(const ObjectSection& section)
{
    return (section.Flags & elf::SHF_ALLOC) != 0 && (section.Flags & elf::SHF_EXECINSTR) == 0;
}

// Files every label or object symbol of allocated data under its section, then sorts each list by
// address. Symbols that share a Start come in no fixed order.
Result<void> RelocationReader::ReadDataSymbols(std::uint32_t symtabIndex, std::vector<ObjectSection>& sections) const
{
    const auto symbols = SectionBytes(bytes_, sections_[symtabIndex], "symbol table");
    if (!symbols)
        return symbols.Error();
    const std::uint32_t namesIndex = sections_[symtabIndex].Link;
    // Stays empty when the string table is missing or outside the file; the symbols are then kept
    // with empty names, as names alone are no reason to refuse the object.
    ByteSpan names;
    if (namesIndex > 0 && namesIndex < sections_.size()) {
        if (const auto region = SectionBytes(bytes_, sections_[namesIndex], "string table"))
            names = *region;
    }
    for (std::size_t at = 0; at + elf::SymbolSize <= symbols->size(); at += elf::SymbolSize) {
        const ByteSpan symbol = symbols->subspan(at, elf::SymbolSize);
        const std::uint8_t type = symbol[elf::st_info] & 0xF;
        const std::uint16_t shndx = U16At(symbol, elf::st_shndx);
        // STT_NOTYPE (0) and STT_OBJECT (1) pass, while functions, sections and file names have
        // higher types. Untyped symbols are wanted because labels, such as those of string
        // literals, carry no type.
        if (shndx == 0 || shndx >= sections.size() || !IsData(sections[shndx]) || type > elf::STT_OBJECT)
            continue;
        const std::uint32_t value = U32At(symbol, elf::st_value);
        // A label has size 0, so its End equals its Start; an object at 0x2000 of size 0x20 ends
        // at 0x2020, one past its last byte.
        sections[shndx].Symbols.push_back(
            {value, value + U32At(symbol, elf::st_size),
             TableName(names, U32At(symbol, elf::st_name), SectionNameLimit).value_or("")});
    }
    for (auto& section : sections) {
        std::sort(section.Symbols.begin(), section.Symbols.end(),
                  [](const DataSymbol& a, const DataSymbol& b) { return a.Start < b.Start; });
    }
    return {};
}

// Records the address of every relocation, whatever its type. More than one relocation section may
// apply to the same section, so this appends to what is there and then orders the whole list.
Result<void> RelocationReader::ReadAddressWords(const SectionHeader& rel, ObjectSection& section) const
{
    const auto relocations = SectionBytes(bytes_, rel, "relocation");
    if (!relocations)
        return relocations.Error();
    section.AddressWords.reserve(section.AddressWords.size() + relocations->size() / elf::RelSize);
    for (std::size_t at = 0; at + elf::RelSize <= relocations->size(); at += elf::RelSize)
        section.AddressWords.push_back(U32At(*relocations, at + elf::r_offset));
    if (!std::is_sorted(section.AddressWords.begin(), section.AddressWords.end()))
        std::sort(section.AddressWords.begin(), section.AddressWords.end());
    return {};
}

} // namespace

// The binary search needs Entries sorted by word, as the reader leaves them. One word may have
// several relocations, so all those of the word are looked at, not just the first.
bool TextRelocations::BuildsSectionAddress(std::uint64_t word) const
{
    auto at = std::lower_bound(Entries.begin(), Entries.end(), word,
                               [](const TextRelocation& r, std::uint64_t w) { return r.Word < w; });
    for (; at != Entries.end() && at->Word == word; ++at) {
        if (at->Type == elf::R_MIPS_HI16 && at->Section != NoSection)
            return true;
    }
    return false;
}

Result<TextRelocations> ReadTextRelocations(ByteSpan bytes, std::span<const SectionHeader> sections,
                                            ByteSpan sectionNames, std::uint32_t textIndex, Word textAddress,
                                            std::uint32_t textSize)
{
    return RelocationReader(bytes, sections, sectionNames).Read(textIndex, textAddress, textSize);
}

} // namespace divevavavozo
