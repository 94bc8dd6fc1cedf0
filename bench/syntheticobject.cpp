#include "syntheticobject.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace divevavavozo::bench {

namespace {

constexpr std::uint32_t MainWords = 16;
constexpr std::uint32_t MinimumAverageWords = 16;
constexpr std::uint8_t GlobalFunction = 0x12;
constexpr std::size_t HeaderSize = 52;
constexpr std::size_t TextOffset = 64;
constexpr std::size_t SymbolSize = 16;
constexpr std::size_t SectionHeaderSize = 40;

// xorshift64*: fast, and the same numbers on every platform.
class Random {
public:
    std::uint32_t Next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    PutU16(bytes, at, value & 0xFFFF);
    PutU16(bytes, at + 2, value >> 16);
}

// Word index at which each function starts; the last one is main. Starts
// wander by a quarter of the average size so functions differ in length.
std::vector<std::uint32_t> FunctionStarts(const ObjectShape& shape, Random& random)
{
    const std::uint32_t words = shape.TextBytes / 4;
    const std::uint32_t average = (words - MainWords) / shape.Functions;
    std::vector<std::uint32_t> starts(shape.Functions + 1);
    for (std::uint32_t i = 1; i < shape.Functions; ++i)
        starts[i] = i * average - average / 4 + random.Below(average / 2 + 1);
    starts[shape.Functions] = words - MainWords;
    return starts;
}

std::uint32_t Register(Random& random)
{
    return 2 + random.Below(24); // v0 to t9
}

// One word of ordinary code, weighted roughly as compiled code is.
std::uint32_t BodyWord(Random& random)
{
    const std::uint32_t rs = Register(random) << 21;
    const std::uint32_t rt = Register(random) << 16;
    const std::uint32_t rd = Register(random) << 11;
    const std::uint32_t offset = random.Below(64) * 4;
    const std::uint32_t pick = random.Below(100);
    if (pick < 20)
        return 0x8FA00000 | rt | offset; // lw rt, offset(sp)
    if (pick < 32)
        return 0xAFA00000 | rt | offset; // sw rt, offset(sp)
    if (pick < 48)
        return 0x24000000 | rs | rt | random.Below(0x10000); // addiu
    if (pick < 62) {
        constexpr std::uint32_t functs[] = {0x21, 0x23, 0x24, 0x25, 0x2A, 0x2B}; // addu subu and or slt sltu
        return rs | rt | rd | functs[random.Below(6)];
    }
    if (pick < 68)
        return 0x3C000000 | rt | random.Below(0x10000); // lui
    if (pick < 73)
        return 0x34000000 | rs | rt | random.Below(0x10000); // ori
    if (pick < 79)
        return rt | rd | (random.Below(32) << 6) | (random.Below(2) * 2); // sll, srl
    if (pick < 86)
        return (random.Below(2) ? 0x10000000 : 0x14000000) | rs | rt | (1 + random.Below(16)); // beq, bne
    if (pick < 89)
        return 0x30000000 | rs | rt | random.Below(0x100); // andi
    return 0; // nop
}

// Most calls go to a neighbouring function, as they do when a linker keeps
// a unit's functions together; one in 64 goes anywhere.
std::uint32_t CallWord(const std::vector<std::uint32_t>& starts, std::uint32_t caller, Random& random)
{
    const auto globals = static_cast<std::int64_t>(starts.size() - 1);
    std::int64_t callee = 0;
    if (random.Below(64) == 0) {
        callee = random.Below(static_cast<std::uint32_t>(globals));
    } else {
        callee = std::clamp<std::int64_t>(std::int64_t{caller} - 8 + random.Below(17), 0, globals - 1);
    }
    const std::uint32_t target = SyntheticTextAddress + starts[static_cast<std::size_t>(callee)] * 4;
    return 0x0F400000 | ((target & 0xFFFFF) >> 2); // jal into the first 1 MiB window
}

void WriteFunction(std::vector<std::uint8_t>& bytes, const std::vector<std::uint32_t>& starts, std::uint32_t index,
                   std::uint32_t end, Random& random)
{
    const std::uint32_t frame = 32 + 8 * random.Below(8);
    const std::uint32_t prologue[] = {0x27BD0000 | (-frame & 0xFFFF), 0xAFBF0000 | (frame - 4),
                                      0xAFB00000 | (frame - 8)};
    const std::uint32_t epilogue[] = {0x8FBF0000 | (frame - 4), 0x8FB00000 | (frame - 8), 0x03E00008,
                                      0x27BD0000 | frame};
    std::uint32_t word = starts[index];
    const auto put = [&](std::uint32_t value) { PutU32(bytes, TextOffset + 4 * std::size_t{word++}, value); };
    for (const auto value : prologue)
        put(value);
    const std::uint32_t bodyEnd = end - 4;
    while (word < bodyEnd) {
        if (word + 1 < bodyEnd && random.Below(32) == 0) {
            put(CallWord(starts, index, random));
            put(0); // delay slot
        } else {
            put(BodyWord(random));
        }
    }
    for (const auto value : epilogue)
        put(value);
}

std::uint32_t AddString(std::vector<std::uint8_t>& table, const std::string& text)
{
    const auto offset = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), text.begin(), text.end());
    table.push_back(0);
    return offset;
}

struct SectionHeader {
    std::uint32_t Name, Type, Flags, Address, Offset, Size, Link, Info, Align, EntrySize;
};

} // namespace

std::uint64_t MinimumTextBytes(std::uint32_t functions)
{
    return (std::uint64_t{MinimumAverageWords} * functions + MainWords) * 4;
}

std::vector<std::uint8_t> MakeSyntheticObject(const ObjectShape& shape)
{
    if (shape.Functions == 0 || shape.TextBytes % 4 != 0 || shape.TextBytes < MinimumTextBytes(shape.Functions))
        throw std::invalid_argument("a .text of " + std::to_string(shape.TextBytes) + " bytes cannot hold " +
                                    std::to_string(shape.Functions) + " functions");
    Random random;
    const std::vector<std::uint32_t> starts = FunctionStarts(shape, random);
    const std::uint32_t words = shape.TextBytes / 4;

    std::vector<std::uint8_t> strings{0};
    std::vector<std::uint8_t> symbols(SymbolSize * (starts.size() + 1), 0); // after the null symbol
    for (std::uint32_t i = 0; i < starts.size(); ++i) {
        const bool isMain = i + 1 == starts.size();
        const std::uint32_t end = isMain ? words : starts[i + 1];
        const std::size_t at = SymbolSize * (i + 1);
        PutU32(symbols, at, AddString(strings, isMain ? "main" : "func_" + std::to_string(i)));
        PutU32(symbols, at + 4, SyntheticTextAddress + 4 * starts[i]);
        PutU32(symbols, at + 8, 4 * (end - starts[i]));
        symbols[at + 12] = GlobalFunction;
        PutU16(symbols, at + 14, 1); // defined in .text
    }
    std::vector<std::uint8_t> names{0};
    const std::uint32_t textName = AddString(names, ".text");
    const std::uint32_t symtabName = AddString(names, ".symtab");
    const std::uint32_t strtabName = AddString(names, ".strtab");
    const std::uint32_t shstrtabName = AddString(names, ".shstrtab");

    const std::size_t symbolsAt = TextOffset + shape.TextBytes;
    const std::size_t stringsAt = symbolsAt + symbols.size();
    const std::size_t namesAt = stringsAt + strings.size();
    const std::size_t headersAt = (namesAt + names.size() + 3) / 4 * 4;
    const SectionHeader headers[] = {
        {},
        {textName, 1, 6, SyntheticTextAddress, TextOffset, shape.TextBytes, 0, 0, 4, 0},
        {symtabName, 2, 0, 0, static_cast<std::uint32_t>(symbolsAt), static_cast<std::uint32_t>(symbols.size()), 3,
         1, 4, SymbolSize},
        {strtabName, 3, 0, 0, static_cast<std::uint32_t>(stringsAt), static_cast<std::uint32_t>(strings.size()), 0,
         0, 1, 0},
        {shstrtabName, 3, 0, 0, static_cast<std::uint32_t>(namesAt), static_cast<std::uint32_t>(names.size()), 0, 0,
         1, 0},
    };

    std::vector<std::uint8_t> bytes(headersAt + SectionHeaderSize * std::size(headers), 0);
    constexpr std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bytes.begin());
    PutU16(bytes, 0x10, 2); // ET_EXEC
    PutU16(bytes, 0x12, 8); // MIPS
    PutU32(bytes, 0x14, 1);
    PutU32(bytes, 0x18, SyntheticTextAddress + 4 * starts.back()); // entry: main
    PutU32(bytes, 0x20, static_cast<std::uint32_t>(headersAt));
    PutU16(bytes, 0x28, HeaderSize);
    PutU16(bytes, 0x2E, SectionHeaderSize);
    PutU16(bytes, 0x30, static_cast<std::uint32_t>(std::size(headers)));
    PutU16(bytes, 0x32, 4);

    for (std::uint32_t i = 0; i < starts.size(); ++i)
        WriteFunction(bytes, starts, i, i + 1 == starts.size() ? words : starts[i + 1], random);
    std::copy(symbols.begin(), symbols.end(), bytes.begin() + static_cast<std::ptrdiff_t>(symbolsAt));
    std::copy(strings.begin(), strings.end(), bytes.begin() + static_cast<std::ptrdiff_t>(stringsAt));
    std::copy(names.begin(), names.end(), bytes.begin() + static_cast<std::ptrdiff_t>(namesAt));
    for (std::size_t k = 0; k < std::size(headers); ++k) {
        const SectionHeader& h = headers[k];
        const std::uint32_t fields[] = {h.Name, h.Type, h.Flags, h.Address, h.Offset,
                                        h.Size, h.Link, h.Info, h.Align, h.EntrySize};
        for (std::size_t f = 0; f < std::size(fields); ++f)
            PutU32(bytes, headersAt + SectionHeaderSize * k + 4 * f, fields[f]);
    }
    return bytes;
}

} // namespace divevavavozo::bench
