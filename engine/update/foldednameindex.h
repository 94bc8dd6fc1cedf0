#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// Many names, their bytes in one stretch: 200,000 strings of their own were
// as many allocations, and a cache miss each where they were compared.
// Where each ends is all that is kept of them besides; folded names are
// made to the size expected, as those of the largest update are made at its
// peak of memory.
class PackedNames {
public:
    // What a reader keeps of the names; it stays valid when they move, and
    // until a name is added.
    class View {
    public:
        View(const char* bytes, std::span<const std::size_t> ends) : bytes_(bytes), ends_(ends) {}
        std::size_t size() const { return ends_.size(); }
        std::string_view operator[](std::size_t i) const
        {
            const std::size_t start = i == 0 ? 0 : ends_[i - 1];
            return {bytes_ + start, ends_[i] - start};
        }
        // The first `count` of them.
        View First(std::size_t count) const { return {bytes_, ends_.first(count)}; }

    private:
        const char* bytes_;
        std::span<const std::size_t> ends_;
    };

    PackedNames() = default;
    // `count` names of about `bytes` bytes in all, folded as the BASIC
    // dialect compares them: `write(i, append)` hands the i-th to `append`,
    // in one piece or several.
    template <typename Write>
    static PackedNames Folded(std::size_t count, std::size_t bytes, const Write& write)
    {
        PackedNames names;
        names.bytes_.reserve(bytes);
        names.ends_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            write(i, [&names](std::string_view piece) { names.AppendFolded(piece); });
            names.ends_.push_back(names.bytes_.size());
        }
        return names;
    }
    // A move keeps the bytes where they are, so a view stays valid.
    PackedNames(PackedNames&&) noexcept = default;
    PackedNames& operator=(PackedNames&&) = default;

    // Names as they are, added one after another.
    void Add(std::string_view name);

    View Names() const { return {bytes_.data(), ends_}; }
    std::size_t size() const { return ends_.size(); }

private:
    void AppendFolded(std::string_view piece);

    std::vector<char> bytes_;
    std::vector<std::size_t> ends_;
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
    explicit FoldedNameIndex(PackedNames::View names);
    // The same, the index holding the names itself.
    explicit FoldedNameIndex(PackedNames names);
    // A move keeps the names held where they are, so the index stays valid.
    FoldedNameIndex(FoldedNameIndex&&) noexcept = default;
    FoldedNameIndex& operator=(FoldedNameIndex&&) = delete;

    // The name whose second place comes first in the list; First is None
    // when no name is there twice.
    Places FirstRepeat() const { return firstRepeat_; }

    // Where each of `names` lies, told in their order: nothing for one that
    // is not in the index.
    void FindAll(PackedNames::View names, const std::function<void(std::size_t, const Places*)>& found) const;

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
    template <typename Each>
    void ForEachHashed(PackedNames::View names, const Each& each) const;
    void Fill();

    std::optional<PackedNames> held_; // unless the names are the caller's
    PackedNames::View names_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    Places firstRepeat_;
};

} // namespace divevavavozo
