#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// Names folded as the BASIC dialect compares them, their bytes in one
// stretch: 200,000 strings of their own were as many allocations, and a
// cache miss each where they were compared.
class FoldedNames {
public:
    // `count` names: `write(i, append)` hands the i-th to `append`, in one
    // piece or several.
    template <typename Write>
    FoldedNames(std::size_t count, const Write& write)
    {
        std::vector<std::size_t> ends;
        ends.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            write(i, [this](std::string_view piece) { Append(piece); });
            ends.push_back(bytes_.size());
        }
        views_.reserve(count);
        std::size_t start = 0;
        for (const std::size_t end : ends) {
            views_.emplace_back(bytes_.data() + start, end - start);
            start = end;
        }
    }
    // A move keeps the bytes where they are, so the views stay valid.
    FoldedNames(FoldedNames&&) noexcept = default;
    FoldedNames& operator=(FoldedNames&&) = delete;

    std::span<const std::string_view> Views() const { return views_; }

private:
    void Append(std::string_view piece);

    std::vector<char> bytes_;
    std::vector<std::string_view> views_;
};

// Where each of many names lies in their list, with the second place of a
// name that is there twice. One flat table of hashes and places, searched
// a few names ahead of the one in hand: a map of strings took an update of
// 200,000 blocks longer than their conversion, waiting on memory node by
// node.
class FoldedNameIndex {
public:
    // A place in the list: a program under 2 GiB holds far fewer blocks.
    using Place = std::uint32_t;
    static constexpr Place None = std::numeric_limits<Place>::max();

    struct Places {
        Place First = None;
        Place Second = None;
    };

    // `names`, fewer than None, must stay where they are while the index is used.
    explicit FoldedNameIndex(std::span<const std::string_view> names);
    // The same, the index holding the names itself.
    explicit FoldedNameIndex(FoldedNames names);
    // A move keeps the names held where they are, so the index stays valid.
    FoldedNameIndex(FoldedNameIndex&&) noexcept = default;
    FoldedNameIndex& operator=(FoldedNameIndex&&) = delete;

    // The name whose second place comes first in the list; First is None
    // when no name is there twice.
    Places FirstRepeat() const { return firstRepeat_; }

    // Where each of `names` lies, in their order: nothing for one that is
    // not in the index.
    std::vector<const Places*> FindAll(std::span<const std::string_view> names) const;

private:
    // Small, so that the table is quickly made: a half of the hash tells
    // most names apart before their bytes are compared.
    struct Slot {
        std::uint32_t Hash = 0;
        Places At;
    };
    // The slot that holds `name`, or the empty one where it would go.
    std::size_t SlotFor(std::string_view name, std::uint64_t hash) const;
    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    void Prefetch(std::uint64_t hash) const;
    void Fill();

    std::optional<FoldedNames> held_; // unless the names are the caller's
    std::span<const std::string_view> names_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    Places firstRepeat_;
};

} // namespace divevavavozo
