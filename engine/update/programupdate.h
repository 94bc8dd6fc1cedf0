#pragma once

#include "engine/common/bytesink.h"
#include "engine/common/result.h"
#include "engine/update/basicblocks.h"
#include "engine/update/foldednameindex.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// A block the conversion made: its name and its text, both UTF-8, the text
// from the header line to the "End CFunction" line, lines parted by CR LF,
// without a final line end.
struct NewBlock {
    std::string_view Name;
    std::string_view Text;
};

// Where the new blocks go in a program, which their names alone decide: a
// replaced block takes the old one's place, an added one goes at the end.
// Both ways round, and nothing more, as the largest update lays out 200,000
// blocks at its peak of memory.
struct BlockLayout {
    static constexpr std::size_t Added = static_cast<std::size_t>(-1);
    std::string LineEnd; // of the new lines: the program's first, CR LF when it has none
    // By new block: the program's block it replaces, or Added.
    std::vector<std::size_t> Replaces;
    // By block of the program: the new block that replaces it, or Added.
    std::vector<std::size_t> ReplacedBy;
};

// The layout, and what it does once the new blocks' texts are known.
struct BlockUpdate : BlockLayout {
    bool Changed = false;
    // One sentence per block: "replaced lcd_init", "added lcd_clear", ...
    std::vector<std::string> Done;
};

// Lays out the new blocks of these names (UTF-8) in the program whose blocks
// were found (bytes in the code page of the file). A block of the program
// with the same name (ASCII case folded, as the BASIC dialect compares
// names) is to be replaced by the new one, line for line; a block the
// program lacks is added at its end after a "'" line. Every other byte is
// kept. Fails when a new block's name would mean two blocks; the failure
// names the line where there is one.
Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, PackedNames::View names);

// The program's blocks by name (ASCII case folded), made once the program
// is read, so that laying it out needs only the new names' part.
FoldedNameIndex BlocksByName(const BasicBlocks& old);

// The same with the program's blocks by name made already.
Result<BlockLayout> LayOutBlocks(const BasicBlocks& old, const FoldedNameIndex& oldByName, PackedNames::View names);

// What the layout does, given for each new block that replaces one whether
// its bytes are the same as those of the block it replaces.
BlockUpdate JudgedUpdate(BlockLayout layout, const BasicBlocks& old, PackedNames::View names,
                         const std::vector<bool>& same);

// Both at once for blocks whose texts are at hand: puts them into `program`,
// whose blocks `old` are.
Result<BlockUpdate> UpdateBlocks(std::string_view program, const BasicBlocks& old, std::span<const NewBlock> blocks);

// Hands the updated program to `sink` in pieces, the new text turned into
// the code page and the program's line end. False when the sink stopped it.
bool WriteUpdatedProgram(const BlockLayout& layout, const BasicBlocks& old, std::string_view program,
                         std::span<const NewBlock> blocks, const ByteSink& sink);

// The updated program whole, for a caller that wants it in memory.
std::string UpdatedProgram(const BlockLayout& layout, const BasicBlocks& old, std::string_view program,
                           std::span<const NewBlock> blocks);

} // namespace divevavavozo
