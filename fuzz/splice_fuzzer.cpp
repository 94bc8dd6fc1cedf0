// Puts fuzzed blocks into a fuzzed BASIC program. Beyond the sanitizers'
// findings it checks what every update must keep: the new blocks are found
// again with their bytes, the gaps between the blocks and the blocks left
// alone are kept byte for byte, every block gets one message, a second
// update with the same blocks changes nothing, and the program written while
// the blocks' texts arrive in pieces is the same, judged the same.

#include "fuzz/require.h"
#include "engine/update/basicblocks.h"
#include "engine/update/blockbytes.h"
#include "engine/update/programupdate.h"
#include "engine/update/splicewriter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace divevavavozo;

// A name as the conversion could make it: letters, digits and _ (control
// characters it refuses, and the code page would fold other ones together).
std::string BlockName(FuzzedDataProvider& data)
{
    std::string name = data.ConsumeRandomLengthString(12);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Each other character becomes one _, so the length stays. Distinct inputs can meet in one
        // name: a-b and a+b both give a_b, and two blocks may then share it.
        if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')))
            c = '_';
    }
    return name;
}

// A block in the shape the conversion prints: header, offset line, data lines.
std::string BlockText(const std::string& name, FuzzedDataProvider& data)
{
    std::string text = "CFunction " + name + "\r\n    00000000";
    const int lines = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < lines; ++i) {
        char line[32];
        // A line takes 15 characters and the closing zero: CR LF, four spaces, eight digits and a
        // space, so 32 is room enough. The value 31 gives 0000001F.
        std::snprintf(line, sizeof line, "\r\n    %08X ", data.ConsumeIntegral<std::uint32_t>());
        text += line;
    }
    // Nothing follows End CFunction, no line end either, so the text can equal a found block's
    // span byte for byte.
    return text + "\r\nEnd CFunction";
}

std::string WithLineEnd(std::string text, std::string_view lineEnd)
{
    // The search goes on behind the line end just put in. Were it to start at the same place, a
    // line end of CR LF would be found again without end.
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + lineEnd.size()))
        text.replace(at, 2, lineEnd);
    return text;
}

std::string_view Span(std::string_view text, const BlockSpan& block)
{
    // End lies one past the block's last byte: Start 10 and End 25 give 15 bytes. The view is good
    // only while the text it looks into lives.
    return text.substr(block.Start, block.End - block.Start);
}

std::string_view GapBefore(std::string_view text, const std::vector<BlockSpan>& blocks, std::size_t i)
{
    // The first gap begins with the program, each later one where the block before it ends. What
    // follows the last block belongs to no gap and is compared apart, as the tail.
    const std::size_t start = i == 0 ? 0 : blocks[i - 1].End;
    return text.substr(start, blocks[i].Start - start);
}

// A file is taken apart as it is read; the pieces must not matter.
void CheckPieces(std::string_view program, std::size_t pieceSize)
{
    const auto whole = FindBlocks(program);
    BlockFinder finder;
    Result<void> fed;
    // The cuts fall at fixed offsets, so a CR LF may be parted here, unlike in InPieces. Ten bytes
    // in pieces of four go as 4, 4 and 2. A size of 0 would not advance.
    for (std::size_t at = 0; fed && at < program.size(); at += pieceSize)
        fed = finder.Feed(program.substr(at, pieceSize));
    const auto pieces = fed ? finder.Finish() : Result<BasicBlocks>(fed.Error());
    Require(static_cast<bool>(whole) == static_cast<bool>(pieces), "pieces change whether the program is taken apart");
    if (!whole) {
        Require(whole.Why() == pieces.Why() && whole.Error().Line == pieces.Error().Line,
                "pieces change why the program is refused");
        return;
    }
    Require(whole->Blocks.size() == pieces->Blocks.size(), "pieces change the blocks found");
    for (std::size_t i = 0; i < whole->Blocks.size(); ++i) {
        const auto& a = whole->Blocks[i];
        const auto& b = pieces->Blocks[i];
        Require(a.Name == b.Name && a.Start == b.Start && a.End == b.End && a.HeaderLine == b.HeaderLine,
                "pieces change a block found");
    }
    Require(whole->FirstLineEnd == pieces->FirstLineEnd && whole->EndsWithLineEnd == pieces->EndsWithLineEnd &&
                whole->Size == pieces->Size,
            "pieces change the program's line ends");
}

// The text in pieces of about `size`, as a run hands it over: none parts a
// CR LF.
template <typename Take>
void InPieces(std::string_view text, std::size_t size, const Take& take)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + size);
        // A piece that would end between CR and LF takes the LF too, and so may be one byte longer
        // than size: ab CR LF cd in threes goes as ab CR LF, then cd.
        if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n')
            ++end;
        take(text.substr(at, end - at));
        at = end;
    }
}

void CheckStreamed(std::string_view program, const BasicBlocks& old, const BlockUpdate& update,
                   const std::vector<NewBlock>& blocks, std::string_view updated, std::size_t pieceSize)
{
    std::string streamed;
    SpliceWriter writer(update, old, program, [&streamed](std::string_view piece) {
        streamed.append(piece);
        return true;
    });
    // The writer says which new block's text it wants next, as an index into blocks; that text is
    // handed over whole, piece by piece, before the next is asked for.
    while (const auto block = writer.NextBlock()) {
        const std::string_view text = blocks[*block].Text;
        const std::size_t replaced = update.Replaces[*block];
        std::optional<BlockComparison> comparison;
        if (replaced != BlockLayout::Added)
            comparison.emplace(program, old.Blocks[replaced], update.LineEnd);
        InPieces(text, pieceSize, [&](std::string_view piece) {
            writer.WriteText(piece);
            if (comparison)
                comparison->Feed(piece);
        });
        if (comparison) {
            // Same is asked only after the last piece, and must agree with SameBytes, which sees
            // the whole text at once.
            Require(comparison->Same() == SameBytes(text, update.LineEnd, program, old.Blocks[replaced]),
                    "a block compared in pieces is judged otherwise");
        }
    }
    Require(writer.Going() && streamed == updated, "the program written in pieces differs");
}

void CheckUpdate(std::string_view program, const std::vector<std::string>& names,
                 const std::vector<std::string>& texts, std::size_t pieceSize)
{
    std::vector<NewBlock> blocks;
    // An index means the same block in names, texts and blocks; the search below relies on it when
    // it reads texts[b].
    for (std::size_t i = 0; i < names.size(); ++i)
        blocks.push_back({names[i], texts[i]});
    const auto old = FindBlocks(program);
    if (!old)
        return;
    const auto update = UpdateBlocks(program, *old, blocks);
    if (!update)
        return;
    const std::string updated = UpdatedProgram(*update, *old, program, blocks);
    Require(update->Changed == (updated != program), "Changed does not say whether the bytes changed");
    CheckStreamed(program, *old, *update, blocks, updated, pieceSize);

    // The result is taken apart afresh, so the checks below rest on its bytes and not on what the
    // update says it did.
    const auto found = FindBlocks(updated);
    Require(static_cast<bool>(found), "the updated program cannot be taken apart");
    const std::size_t kept = old->Blocks.size();
    // Checked before the subtraction, which would wrap round on an unsigned size. With 3 old
    // blocks and 5 found, added is 2 and Done must hold 5 messages.
    Require(found->Blocks.size() >= kept, "blocks of the program were lost");
    const std::size_t added = found->Blocks.size() - kept;
    Require(update->Done.size() == kept + added, "not one message per block");
    Require(kept + added <= kept + blocks.size(), "more blocks than the program and the conversion hold");

    std::vector<bool> placed(blocks.size(), false);
    for (std::size_t i = 0; i < found->Blocks.size(); ++i) {
        const std::string_view bytes = Span(updated, found->Blocks[i]);
        if (i < kept) {
            Require(GapBefore(updated, found->Blocks, i) == GapBefore(program, old->Blocks, i),
                    "a gap between blocks changed");
        }
        bool isNew = false;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // Each new text can be claimed by one found block only, so two equal texts would need
            // two places.
            if (!placed[b] && bytes == WithLineEnd(texts[b], update->LineEnd)) {
                placed[b] = isNew = true;
                break;
            }
        }
        // The first kept blocks stand in their old order, so one that matches no new text must
        // equal the old block of the same index.
        if (i < kept && !isNew)
            Require(bytes == Span(program, old->Blocks[i]), "a block left alone changed");
        Require(i < kept || isNew, "an added block is not one of the conversion's");
    }
    for (const bool was : placed)
        Require(was, "a new block is not found in the updated program");
    // After the program's last block: its own tail, then the added blocks.
    const auto tailStart = [](const std::vector<BlockSpan>& spans, std::size_t count) {
        return count == 0 ? std::size_t{0} : spans[count - 1].End;
    };
    const std::string_view oldTail = std::string_view(program).substr(tailStart(old->Blocks, kept));
    const std::string_view newTail = std::string_view(updated).substr(tailStart(found->Blocks, kept));
    // Added blocks may only follow the old tail, so it must open the new one; with none added the
    // two must be equal.
    Require(added > 0 ? newTail.starts_with(oldTail) : newTail == oldTail, "the end of the program changed");

    const auto again = UpdateBlocks(updated, *found, blocks);
    Require(static_cast<bool>(again), "a second update was refused");
    Require(!again->Changed && UpdatedProgram(*again, *found, updated, blocks) == updated,
            "a second update changed bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    std::vector<std::string> names, texts;
    const int count = provider.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) {
        names.push_back(BlockName(provider));
        texts.push_back(BlockText(names.back(), provider));
    }
    // At least 1, since both piece loops step by this size and 0 would keep them at the same
    // place.
    const auto pieceSize = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string program = provider.ConsumeRemainingBytesAsString();
    CheckPieces(program, pieceSize);
    CheckUpdate(program, names, texts, pieceSize);
    return 0;
}
