#include "engine/update/foldednameindex.h"

#include "engine/update/basicblocks.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace divevavavozo {

namespace {

// How many names ahead a slot is asked for: enough for the memory to
// answer while those before are handled.
constexpr std::size_t Ahead = 16;

std::vector<std::uint64_t> Hashes(std::span<const std::string_view> names)
{
    std::vector<std::uint64_t> hashes;
    hashes.reserve(names.size());
    for (const std::string_view name : names)
        hashes.push_back(std::hash<std::string_view>{}(name));
    return hashes;
}

} // namespace

void FoldedNames::Append(std::string_view piece)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + piece.size());
    std::transform(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at), FoldedChar);
}

FoldedNameIndex::FoldedNameIndex(std::span<const std::string_view> names) : names_(names)
{
    Fill();
}

FoldedNameIndex::FoldedNameIndex(FoldedNames names) : held_(std::move(names)), names_(held_->Views())
{
    Fill();
}

void FoldedNameIndex::Fill()
{
    const std::span<const std::string_view> names = names_;
    // At most half full, so that a search stops after a slot or two.
    slots_.resize(std::bit_ceil(std::max<std::size_t>(16, 2 * names.size())));
    mask_ = slots_.size() - 1;
    const std::vector<std::uint64_t> hashes = Hashes(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + Ahead < names.size())
            Prefetch(hashes[i + Ahead]);
        Slot& slot = slots_[SlotFor(names[i], hashes[i])];
        const auto place = static_cast<Place>(i);
        if (slot.At.First == None) {
            slot = {Tag(hashes[i]), {place, None}};
        } else if (slot.At.Second == None) {
            slot.At.Second = place;
            if (firstRepeat_.First == None)
                firstRepeat_ = slot.At;
        }
    }
}

std::size_t FoldedNameIndex::SlotFor(std::string_view name, std::uint64_t hash) const
{
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.At.First == None || (slot.Hash == Tag(hash) && names_[slot.At.First] == name))
            return at;
    }
}

void FoldedNameIndex::Prefetch(std::uint64_t hash) const
{
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[hash & mask_]);
#else
    (void)hash;
#endif
}

std::vector<const FoldedNameIndex::Places*> FoldedNameIndex::FindAll(std::span<const std::string_view> names) const
{
    const std::vector<std::uint64_t> hashes = Hashes(names);
    std::vector<const Places*> found;
    found.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + Ahead < names.size())
            Prefetch(hashes[i + Ahead]);
        const Slot& slot = slots_[SlotFor(names[i], hashes[i])];
        found.push_back(slot.At.First == None ? nullptr : &slot.At);
    }
    return found;
}

} // namespace divevavavozo
