#include "engine/update/keptblocks.h"

#include <utility>

namespace divevavavozo {

bool KeptBlocks::Append(std::size_t block, std::string_view bytes)
{
    if (block >= blocks_.size())
        blocks_.resize(block + 1);
    Stretch& kept = blocks_[block];
    if (kept.Length == 0)
        kept.Start = bytes_.View().size();
    kept.Length += bytes.size();
    return bytes_.Append(bytes);
}

std::string_view KeptBlocks::Release(std::size_t block)
{
    if (block >= blocks_.size())
        return {};
    const Stretch kept = std::exchange(blocks_[block], {});
    return bytes_.View().substr(kept.Start, kept.Length);
}

} // namespace divevavavozo
