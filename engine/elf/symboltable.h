#pragma once

// The functions and variables of an object's symbol table, read on several
// threads where they are many: an object of 200,000 functions makes as many
// names, each read where the string table holds it.

#include "engine/common/result.h"
#include "engine/elf/elfscan.h"
#include "engine/elf/sectionheader.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace divevavavozo {

struct SymbolTable {
    FunctionTable Functions;         // listed: global, not beginning with "_", in table order
    FunctionTable UnlistedFunctions; // the other functions, by address
    std::vector<DataSymbol> Objects; // sized variables, by address, at most MaxObjects of them
    std::optional<Word> MainAddress; // the last listed "main"
    // Where a name lies beyond the end of the string table, the symbols from
    // there on are not read: how many they are.
    std::size_t Unread = 0;
};

// The longest name kept of what is only shown in warnings, never listed.
inline constexpr std::size_t UnlistedNameLimit = 255;

// A table of fewer is read on one thread.
inline constexpr std::size_t SymbolsWorthAThread = std::size_t{1} << 14;

// Far beyond a real object's variables; a hostile table of millions of them
// names no more.
inline constexpr std::size_t MaxObjects = std::size_t{1} << 20;

// Fails when the listed names add up to more than 64 MiB, which only a
// hostile table of many entries sharing one huge name does.
Result<SymbolTable> ReadSymbolTable(ByteSpan symbols, ByteSpan strings);

} // namespace divevavavozo
