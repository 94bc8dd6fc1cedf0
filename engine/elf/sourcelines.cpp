/*
 * Fills in the source file and line of diagnostics that carry an address. AttachSourceLines runs
 * one SourceLines over the whole list; that builds a LineTable at the first diagnostic that needs
 * it and asks the same one for the rest. Built without libdw, LineTable is empty and diagnostics
 * pass through unchanged.
 */
#include "engine/elf/sourcelines.h"

#include <string_view>
#include <vector>

#ifdef DIVEVAVAVOZO_HAVE_LIBDW
#include <elfutils/libdw.h>
#include <libelf.h>
#endif

namespace divevavavozo {

#ifdef DIVEVAVAVOZO_HAVE_LIBDW

// libelf may write into an image it is given, so it gets a copy of its own;
// both handles end with the reading.
class LineTable {
public:
    explicit LineTable(std::span<const std::uint8_t> object) : image_(object.begin(), object.end())
    {
        // libelf needs its version set before any other call, so this precedes elf_memory; a
        // failure here or below leaves dwarf_ null, which Readable reports.
        if (elf_version(EV_CURRENT) == EV_NONE)
            return;
        elf_ = elf_memory(reinterpret_cast<char*>(image_.data()), image_.size());
        if (elf_)
            dwarf_ = dwarf_begin_elf(elf_, DWARF_C_READ, nullptr);
    }
    ~LineTable()
    {
        // dwarf_ was begun on elf_ and does not own it, so it ends first and elf_ is ended
        // separately.
        if (dwarf_)
            dwarf_end(dwarf_);
        if (elf_)
            elf_end(elf_);
    }
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;

    bool Readable() const { return dwarf_ != nullptr; }

    void Attach(Diagnostic& diagnostic)
    {
        Dwarf_Die unit;
        const Dwarf_Addr address = diagnostic.Address->Value();
        if (!dwarf_addrdie(dwarf_, address, &unit))
            return;
        Dwarf_Line* line = dwarf_getsrc_die(&unit, address);
        int number = 0;
        const char* file = line ? dwarf_linesrc(line, nullptr, nullptr) : nullptr;
        if (!file || dwarf_lineno(line, &number) != 0 || number <= 0)
            return;
        // As the compiler was given the file, without the "./" a prefix map leaves.
        std::string_view name(file);
        // The prefix may repeat: "././a.c" becomes "./a.c", then "a.c".
        while (name.starts_with("./"))
            name.remove_prefix(2);
        diagnostic.SourceFile = std::string(name);
        diagnostic.SourceLine = static_cast<std::size_t>(number);
    }

private:
    std::vector<std::uint8_t> image_;
    Elf* elf_ = nullptr;
    Dwarf* dwarf_ = nullptr;
};

bool ReadsSourceLines()
{
    return true;
}

SourceLines::SourceLines(std::span<const std::uint8_t> object, const ElfScanResult& scan)
    : object_(object), wanted_(scan.HasLineTable)
{
}

void SourceLines::Attach(Diagnostic& diagnostic)
{
    if (!wanted_ || !diagnostic.Address)
        return;
    // A table that proved unreadable is kept too, so the object is not parsed again for each
    // diagnostic.
    if (!table_)
        table_ = std::make_unique<LineTable>(object_);
    if (table_->Readable())
        table_->Attach(diagnostic);
}

#else

class LineTable {};

bool ReadsSourceLines()
{
    return false;
}

SourceLines::SourceLines(std::span<const std::uint8_t> object, const ElfScanResult&) : object_(object), wanted_(false)
{
}

void SourceLines::Attach(Diagnostic&)
{
}

#endif

// Defined here because unique_ptr needs the complete LineTable to delete it.
SourceLines::~SourceLines() = default;

void AttachSourceLines(std::span<const std::uint8_t> object, const ElfScanResult& scan, Diagnostics& diagnostics)
{
    SourceLines lines(object, scan);
    for (auto& diagnostic : diagnostics)
        lines.Attach(diagnostic);
}

} // namespace divevavavozo
