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
// name that is there twice. One flat table of hashes and places: a map of
// strings took an update of 200,000 blocks longer than their conversion,
// walking its nodes through memory.
class FoldedNameIndex {
public:
    static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

    struct Places {
        std::size_t First = None;
        std::size_t Second = None;
    };

    // `names` must stay where they are while the index is used.
    explicit FoldedNameIndex(std::span<const std::string> names);

    // Where `name` lies, or nothing when it is not there.
    const Places* Find(std::string_view name) const;

private:
    struct Slot {
        std::uint64_t Hash = 0;
        Places At;
    };
    // The slot that holds `name`, or the empty one where it would go.
    std::size_t SlotFor(std::string_view name, std::uint64_t hash) const;

    std::span<const std::string> names_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

} // namespace divevavavozo
