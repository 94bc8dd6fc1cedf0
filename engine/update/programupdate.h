#pragma once

#include "engine/common/result.h"
#include "engine/update/basicblocks.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// The old program's bytes, read in pieces: from memory, or from its file.
class ProgramBytes {
public:
    virtual ~ProgramBytes() = default;
    // Hands the bytes [at, at + length) to `sink` in pieces; false when the
    // sink stopped or they could not be read.
    virtual bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const = 0;
};

// A program held in memory.
class ProgramText final : public ProgramBytes {
public:
    explicit ProgramText(std::string_view text) : text_(text) {}
    bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const override
    {
        return sink(text_.substr(at, length));
    }

private:
    std::string_view text_;
};

// A block the conversion made: its name and its text, both UTF-8, the text
// from the header line to the "End CFunction" line, lines parted by CR LF,
// without a final line end.
struct NewBlock {
    std::string_view Name;
    std::string_view Text;
};

// One stretch of the updated program, in order.
struct SplicePiece {
    enum class Kind { Program, Block, Separator, LineEnd };
    Kind What = Kind::Program;
    std::size_t Start = 0;  // Program: the bytes of the old program ...
    std::size_t Length = 0; // ... from Start on; Block: the new block of index Start
};

// How the new blocks go into a program, decided before a byte is written.
struct BlockUpdate {
    std::vector<SplicePiece> Pieces;
    std::string LineEnd; // of the new lines: the program's first, CR LF when it has none
    bool Changed = false;
    // One sentence per block: "replaced lcd_init", "added lcd_clear", ...
    std::vector<std::string> Done;
};

// Puts the new blocks into `program` (bytes in the code page of the file). A
// block of the program with the same name (ASCII case folded, as the BASIC
// dialect compares names) is replaced by the new one, line for line; a block
// the program lacks is added at its end after a "'" line. Every other byte
// is kept. Fails when the program cannot be taken apart, or when a new
// block's name would mean two blocks; the failure names the line where
// there is one.
Result<BlockUpdate> UpdateBlocks(std::string_view program, std::span<const NewBlock> blocks);

// The same for a program whose blocks were found already; its bytes are
// read only where a new block may equal an old one.
Result<BlockUpdate> UpdateBlocks(const ProgramBytes& program, const BasicBlocks& old,
                                 std::span<const NewBlock> blocks);

// Takes the updated program piece by piece; false stops the writing.
using ProgramSink = std::function<bool(std::string_view bytes)>;

// Hands the updated program to `sink` in pieces, the new text turned into
// the code page and the program's line end. False when the sink stopped it
// or the program could not be read.
bool WriteUpdatedProgram(const BlockUpdate& update, const ProgramBytes& program, std::span<const NewBlock> blocks,
                         const ProgramSink& sink);

// The updated program whole, for a caller that wants it in memory.
std::string UpdatedProgram(const BlockUpdate& update, std::string_view program, std::span<const NewBlock> blocks);

} // namespace divevavavozo
