#pragma once

#include "engine/delivery/largebuffer.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace divevavavozo {

// The texts of the blocks that arrived before a program needed them, kept
// until it does. The blocks arrive one after another, each in order, so what
// is kept of one lies in one stretch.
class KeptBlocks {
public:
    // The next bytes of that block; false when there is not enough memory.
    bool Append(std::size_t block, std::string_view bytes);
    // What is kept of the block, which is then no longer kept; valid until
    // the next Append or Drop.
    std::string_view Release(std::size_t block);
    // Gives the memory back once every block kept was released.
    void Drop();
    // The bytes kept and not yet released.
    std::size_t Size() const { return kept_; }

private:
    struct Stretch {
        std::size_t Start = 0;
        std::size_t Length = 0;
    };
    LargeBuffer bytes_;
    std::vector<Stretch> blocks_;
    std::size_t kept_ = 0;
};

} // namespace divevavavozo
