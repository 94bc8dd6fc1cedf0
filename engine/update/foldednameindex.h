#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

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
    explicit FoldedNameIndex(std::span<const std::string> names);
    // The same, the index holding the names itself.
    explicit FoldedNameIndex(std::vector<std::string> names);
    // A move keeps the names held where they are, so the index stays valid.
    FoldedNameIndex(FoldedNameIndex&&) noexcept = default;
    FoldedNameIndex& operator=(FoldedNameIndex&&) = delete;

    // The name whose second place comes first in the list; First is None
    // when no name is there twice.
    Places FirstRepeat() const { return firstRepeat_; }

    // Where each of `names` lies, in their order: nothing for one that is
    // not in the index.
    std::vector<const Places*> FindAll(std::span<const std::string> names) const;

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

    std::vector<std::string> held_; // empty unless the index holds its names
    std::span<const std::string> names_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    Places firstRepeat_;
};

} // namespace divevavavozo
