#include "engine/update/foldednameindex.h"

#include "engine/update/basicblocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <utility>

namespace divevavavozo {

namespace {

// How many names ahead a slot is asked for: enough for the memory to
// answer while those before are handled.
constexpr std::size_t Ahead = 16;

std::uint64_t HashOf(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

} // namespace

void PackedNames::Add(std::string_view name)
{
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    ends_.push_back(bytes_.size());
}

void PackedNames::AppendFolded(std::string_view piece)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + piece.size());
    std::transform(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at), FoldedChar);
}

FoldedNameIndex::FoldedNameIndex(PackedNames::View names) : names_(names)
{
    Fill();
}

FoldedNameIndex::FoldedNameIndex(PackedNames names) : held_(std::move(names)), names_(held_->Names())
{
    Fill();
}

void FoldedNameIndex::Fill()
{
    const PackedNames::View names = names_;
    // At most three quarters full: a search still stops after a few slots,
    // which lie side by side, and the table is a half of what it was at
    // most half full.
    slots_.resize(std::bit_ceil(std::max<std::size_t>(16, names.size() + names.size() / 3)));
    mask_ = slots_.size() - 1;
    ForEachHashed(names, [&](std::size_t i, std::uint64_t hash) {
        Slot& slot = slots_[SlotFor(names[i], hash)];
        const auto place = static_cast<Place>(i);
        if (slot.At.First == None) {
            slot = {Tag(hash), {place, None}};
        } else if (slot.At.Second == None) {
            slot.At.Second = place;
            if (firstRepeat_.First == None)
                firstRepeat_ = slot.At;
        }
    });
}

// The names' hashes are made a few ahead of their use, for their slots to
// be asked for; none is kept longer.
template <typename Each>
void FoldedNameIndex::ForEachHashed(PackedNames::View names, const Each& each) const
{
    std::array<std::uint64_t, Ahead> ahead{};
    const std::size_t count = names.size();
    for (std::size_t i = 0; i < std::min(Ahead, count); ++i) {
        ahead[i] = HashOf(names[i]);
        Prefetch(ahead[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t hash = ahead[i % Ahead];
        if (i + Ahead < count) {
            ahead[i % Ahead] = HashOf(names[i + Ahead]);
            Prefetch(ahead[i % Ahead]);
        }
        each(i, hash);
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

void FoldedNameIndex::FindAll(PackedNames::View names,
                              const std::function<void(std::size_t, const Places*)>& found) const
{
    ForEachHashed(names, [&](std::size_t i, std::uint64_t hash) {
        const Slot& slot = slots_[SlotFor(names[i], hash)];
        found(i, slot.At.First == None ? nullptr : &slot.At);
    });
}

} // namespace divevavavozo
