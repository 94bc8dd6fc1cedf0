#pragma once

#include "engine/elf/elfscan.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace divevavavozo {

// Which function a word of .text belongs to, from every function symbol of
// the object, listed or not, so that a warning can name it.
class CodeOwners {
public:
    explicit CodeOwners(const ElfScanResult& scan);

    // The function whose code holds the word at `address`.
    std::string Owner(Word address) const;
    // The function that starts at `address`, or the address itself.
    std::string Target(Word address) const;

private:
    std::vector<std::pair<std::uint32_t, const std::string*>> starts_; // by address
};

} // namespace divevavavozo
