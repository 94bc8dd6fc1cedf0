#pragma once

// The source line of each diagnostic about a word of code, from the object's
// DWARF line table (built with -g), read through elfutils' libdw. A build
// without libdw (the Windows one) leaves the lines out.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"

#include <cstdint>
#include <span>

namespace divevavavozo {

// Whether this build reads line tables at all.
bool ReadsSourceLines();

// Gives each diagnostic with an address that the line table of `object`
// covers its SourceFile and SourceLine; an object without a line table, or
// one the library cannot read, changes nothing.
void AttachSourceLines(std::span<const std::uint8_t> object, const ElfScanResult& scan, Diagnostics& diagnostics);

} // namespace divevavavozo
