#include "engine/update/foldednameindex.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace divevavavozo {

FoldedNameIndex::FoldedNameIndex(std::span<const std::string> names) : names_(names)
{
    // At most half full, so that a search stops after a slot or two.
    slots_.resize(std::bit_ceil(std::max<std::size_t>(16, 2 * names.size())));
    mask_ = slots_.size() - 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint64_t hash = std::hash<std::string_view>{}(names[i]);
        Slot& slot = slots_[SlotFor(names[i], hash)];
        if (slot.At.First == None)
            slot = {hash, {i, None}};
        else if (slot.At.Second == None)
            slot.At.Second = i;
    }
}

std::size_t FoldedNameIndex::SlotFor(std::string_view name, std::uint64_t hash) const
{
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.At.First == None || (slot.Hash == hash && names_[slot.At.First] == name))
            return at;
    }
}

const FoldedNameIndex::Places* FoldedNameIndex::Find(std::string_view name) const
{
    const Slot& slot = slots_[SlotFor(name, std::hash<std::string_view>{}(name))];
    return slot.At.First == None ? nullptr : &slot.At;
}

} // namespace divevavavozo
