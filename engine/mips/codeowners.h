#pragma once

#include "engine/elf/elfscan.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace divevavavozo {

// Which function a word of .text belongs to, from every function symbol of
// the object, listed or not, so that a warning can name it and a verdict be
// kept for it. Of the symbols at one address the first listed one stands
// for all; a symbol that starts no word of .text owns nothing.
class CodeOwners {
public:
    static constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

    struct Function {
        const FunctionEntry* Entry;
        bool Listed;
        std::uint32_t Start; // Entry's address, at hand for the searches
    };

    CodeOwners() = default; // owns nothing
    explicit CodeOwners(const ElfScanResult& scan);

    // The functions by address, one for each address.
    const std::vector<Function>& Functions() const { return functions_; }
    // The index of the function whose code holds the word at `address`:
    // the last one that starts at or before it; None before the first.
    std::uint32_t OwnerOf(Word address) const;
    // The same, searched outwards from the function `near`: fast when the
    // two lie close, as a call and its callee mostly do.
    std::uint32_t OwnerNear(Word address, std::uint32_t near) const;
    // The index of the function that starts at `address`, or None.
    std::uint32_t StartingAt(Word address) const;

    // The name of the function whose code holds the word at `address`.
    std::string Owner(Word address) const;
    // The function that starts at `address` with the address, or the address itself.
    std::string Target(Word address) const;

private:
    std::vector<Function> functions_;
};

} // namespace divevavavozo
