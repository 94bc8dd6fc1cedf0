#pragma once

#include "engine/delivery/destinationfile.h"
#include "engine/update/blockbytes.h"
#include "engine/update/programfile.h"
#include "engine/update/programupdate.h"
#include "engine/update/splicewriter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// Writes the update of a program into a temporary file beside it, in its
// layout's order, the new blocks' texts handed over as the program comes to
// each; judges each replacement on the way, and at the end puts the file in
// place of the program if that changes its bytes.
class UpdateWriter {
public:
    // `program` outlives the writer.
    UpdateWriter(const ProgramFile& program, BlockLayout layout, PackedNames names);
    UpdateWriter(const UpdateWriter&) = delete;
    UpdateWriter& operator=(const UpdateWriter&) = delete;

    // The new block whose text the program needs now; nothing once the
    // program is written whole.
    std::optional<std::size_t> Needed() const { return needed_; }
    // The next bytes of that block's text, in pieces that part no character
    // and no CR LF.
    void Write(std::string_view text);
    // Its text is written whole: on to the next block.
    void BlockDone();

    // Once every block is written: replaces the program when its bytes
    // change, and gives what was done, block by block, then for the file.
    // The temporary file, unless it took the program's place, is gone then.
    Result<std::vector<std::string>> Finish(ProgramFile& program);

private:
    void Gather(std::string_view bytes);
    void HandOver();
    // On to the next block the program needs, compared with the one it replaces.
    void NextBlock();

    const ProgramFile& program_;
    BlockLayout layout_;
    PackedNames names_;
    std::optional<DestinationFile> destination_; // until Finish
    // Gathered into pieces of the usual size: a handoff to the file's writer
    // thread for each of thousands of small stretches would cost more than
    // the copy. A gathered piece goes to that thread with its buffer, so
    // that the bytes are copied once on their way.
    TextBuffer gathered_;
    SpliceWriter splice_;
    // Only the needed block's comparison is made at a time: one for each of
    // 200,000 blocks took 14 MB.
    std::optional<BlockComparison> comparison_;
    std::vector<bool> same_; // by new block: whether it gave the bytes of the one it replaces
    std::optional<std::size_t> needed_;
};

} // namespace divevavavozo
