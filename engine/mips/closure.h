#pragma once

// In Join each block is loaded on its own, so it carries a copy of every
// function that its code calls, jumps to or takes the address of, and of
// theirs in turn: a block is a closure. Calls and jumps are aimed at the
// copies, relative as ever.

#include "engine/common/word.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/codeowners.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

// A function's code carried after a block's own words.
struct CarriedFunction {
    std::string Name;
    WordRange Words;    // of .text
    std::size_t At = 0; // its first word in the block
};

// Where code of .text lies in a block: its own words from block word 0,
// then each carried function.
class BlockCode {
public:
    explicit BlockCode(WordRange own) : own_(own), size_(own.End - own.First) {}

    WordRange Own() const { return own_; }
    std::size_t Size() const { return size_; }
    const std::vector<CarriedFunction>& Carried() const { return carried_; }
    // The block word that holds word `word` of .text, if the block holds it.
    std::optional<std::size_t> Locate(std::uint64_t word) const;
    // The word of .text that block word `word` is a copy of.
    std::uint64_t TextWordOf(std::size_t word) const;
    void Carry(std::string name, WordRange words);

private:
    WordRange own_;
    std::size_t size_;
    std::vector<CarriedFunction> carried_;
};

// The code of each function symbol as a unit that can be carried: from its
// first word to the next function's, and on through the next when it is
// the stub that the linker puts before a function of libgcc, which falls
// into it.
class CodeUnits {
public:
    // `owners` are the scan's, and must outlive the units.
    CodeUnits(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeOwners& owners);

    // The unit that holds word `word` of .text, with the name of its function.
    std::optional<std::pair<std::string, WordRange>> Holding(std::uint64_t word) const;

private:
    bool FallsIntoNext(std::size_t function) const;

    std::span<const std::uint8_t> source_;
    const ElfScanResult& scan_;
    const CodeOwners& owners_;
};

// A call or jump of a block's own code, or a function address it builds,
// whose target lies outside its own words.
struct OutsideReach {
    std::uint64_t Word = 0;   // of .text: the call, jump or LUI
    std::uint64_t Target = 0; // of .text
    bool Reaims = false;      // a J or JAL, aimed at the copy; a LUI's stub finds the copy itself
};

struct Closure {
    BlockCode Code;
    std::vector<Word> CarriedWords;     // the carried functions' words as they run in the block
    std::vector<WordPatch> OwnPatches;  // the own code's calls and jumps aimed at the copies, by .text word
};

// The functions whose addresses the words `words` of .text build: a %hi of
// .text and its %lo, by the relocations the object keeps.
std::vector<OutsideReach> FunctionAddresses(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                            WordRange words);

// The code that the tables of addresses the words `words` of .text read
// name, through their entries.
std::vector<std::uint64_t> CodeNamedByTables(std::span<const std::uint8_t> source, const ElfScanResult& scan,
                                             WordRange words);

// A block no larger than this is reached by every relative branch in it.
inline constexpr std::size_t BlockWordsLimit = 32767;

// The functions a block must carry for `outside`, and theirs in turn, with
// their words (the relocations of .text say which words build function
// addresses). A function that would make the block larger than its limit,
// or the run's copies larger than `wordsLeft`, stays behind.
Closure CloseBlock(std::span<const std::uint8_t> source, const ElfScanResult& scan, const CodeUnits& units,
                   WordRange own, std::span<const OutsideReach> outside, std::size_t& wordsLeft);

} // namespace divevavavozo
