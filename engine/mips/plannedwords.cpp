/*
 * Lays out a block's words in one array: its code read from the object, with the patches put over
 * it, then the appended words.
 */
#include "engine/mips/plannedwords.h"

#include "engine/common/shares.h"
#include "engine/elf/sourcereader.h"

#include <algorithm>

namespace divevavavozo {

namespace {

// Below this a block's words are not worth a thread to put in place.
constexpr std::size_t WordsWorthAThread = std::size_t{1} << 16;

} // namespace

std::span<const Word> PlannedWords::Fill(std::span<const std::uint8_t> source, const TextSectionInfo& text,
                                         const BlockWords& block)
{
    const auto own = static_cast<std::size_t>(block.Code.End - block.Code.First);
    const auto& changes = block.Changes();
    const std::size_t words = own + changes.Appended.size();
    // The deleter's count is the room's size, not the last block's, so a smaller block reuses the
    // room and deallocation gets the count that was allocated.
    if (room_.get_deleter().Words < words) {
        room_.reset();
        room_ = std::unique_ptr<Word, FreeWordRoom>(std::allocator<Word>().allocate(words), FreeWordRoom{words});
    }
    Word* room = room_.get();
    const auto& patches = changes.Patches;
    // Each share reads and patches its own words alone, so no two threads write the same one.
    InShares(own, ThreadsWorth(own, WordsWorthAThread), [&](std::size_t, std::size_t first, std::size_t end) {
        SourceReader reader(source);
        reader.Seek(text.FileOffsetOf(block.Code.First + first));
        for (std::size_t word = first; word < end; ++word)
            std::construct_at(room + word, reader.ReadHexWord());
        // Patches must be sorted by Word, which counts from the text's start: with First 100, a
        // share from 50 searches from 150, and patch 160 lands in room[60].
        auto patch = std::lower_bound(patches.begin(), patches.end(), block.Code.First + first,
                                      [](const WordPatch& p, std::uint64_t word) { return p.Word < word; });
        for (; patch != patches.end() && patch->Word < block.Code.First + end; ++patch)
            room[patch->Word - block.Code.First] = patch->Value;
    });
    for (std::size_t i = 0; i < changes.Appended.size(); ++i)
        std::construct_at(room + own + i, changes.Appended[i]);
    return {room, words};
}

} // namespace divevavavozo
