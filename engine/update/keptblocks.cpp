/*
 * Gathers the bytes of many blocks in one buffer and remembers only where each block's stretch
 * lies, so that releasing a block gives a view into the buffer and forgets the stretch.
 */
#include "engine/update/keptblocks.h"

#include <utility>

namespace divevavavozo {

bool KeptBlocks::Append(std::size_t block, std::string_view bytes)
{
    if (block >= blocks_.size())
        blocks_.resize(block + 1);
    Stretch& kept = blocks_[block];
    // A block first seen, or released before, starts a new stretch at the buffer's end.
    if (kept.Length == 0)
        kept.Start = bytes_.View().size();
    kept.Length += bytes.size();
    kept_ += bytes.size();
    return bytes_.Append(bytes);
}

std::string_view KeptBlocks::Release(std::size_t block)
{
    if (block >= blocks_.size())
        return {};
    const Stretch kept = std::exchange(blocks_[block], {});
    kept_ -= kept.Length;
    return bytes_.View().substr(kept.Start, kept.Length);
}

void KeptBlocks::Drop()
{
    if (kept_ != 0)
        return;
    bytes_.Clear();
    blocks_.clear();
    blocks_.shrink_to_fit();
}

} // namespace divevavavozo
