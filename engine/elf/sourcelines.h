#pragma once

// The source line of each diagnostic about a word of code, from the object's
// DWARF line table (built with -g), read through elfutils' libdw. A build
// without libdw (the Windows one) leaves the lines out.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"

#include <cstdint>
#include <memory>
#include <span>

namespace divevavavozo {

// Whether this build reads line tables at all.
bool ReadsSourceLines();

// Gives each diagnostic with an address that the line table of `object`
// covers its SourceFile and SourceLine; an object without a line table, or
// one the library cannot read, changes nothing.
void AttachSourceLines(std::span<const std::uint8_t> object, const ElfScanResult& scan, Diagnostics& diagnostics);

class LineTable;

// The same for one diagnostic at a time, for those made as they are
// written; the table is read at the first diagnostic with an address.
// `object` must outlive it.
class SourceLines {
public:
    SourceLines(std::span<const std::uint8_t> object, const ElfScanResult& scan);
    ~SourceLines();
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;

    void Attach(Diagnostic& diagnostic);

private:
    std::span<const std::uint8_t> object_;
    bool wanted_; // the object has a table and this build reads it
    std::unique_ptr<LineTable> table_; // read once, when first wanted
};

} // namespace divevavavozo
