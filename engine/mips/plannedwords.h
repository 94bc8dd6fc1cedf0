#pragma once

// The words a block's stubs are planned on: its own code as calls and jumps
// made it, then what it carries.

#include "engine/common/word.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockwords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace divevavavozo {

// Frees the room of `Words` words that a std::allocator gave.
struct FreeWordRoom {
    std::size_t Words = 0;
    void operator()(Word* room) const { std::allocator<Word>().deallocate(room, Words); }
};

// Its room is kept from block to block. A merged block is the whole text,
// whose words are put in place on several threads: clearing the room first
// on one thread, as a vector does, took as long as filling it.
class PlannedWords {
public:
    // Valid until the next call.
    std::span<const Word> Fill(std::span<const std::uint8_t> source, const TextSectionInfo& text,
                               const BlockWords& block);

private:
    std::unique_ptr<Word, FreeWordRoom> room_;
};

} // namespace divevavavozo
