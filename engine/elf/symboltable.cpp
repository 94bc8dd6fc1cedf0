#include "engine/elf/symboltable.h"

#include "engine/common/shares.h"
#include "engine/elf/elfformat.h"

#include <algorithm>
#include <cstring>

namespace divevavavozo {

namespace {

constexpr std::uint8_t ListedInfo = elf::SymbolInfo(elf::STB_GLOBAL, elf::STT_FUNC);
// Far beyond any real object, whose names add up to kilobytes; it keeps a
// hostile symbol table whose many entries share one huge unterminated name
// from filling the memory with text.
constexpr std::size_t MaxListedNameBytes = std::size_t{64} << 20;

// Names beginning with "_" are never listed, so they need not be read whole.
bool Listed(std::uint8_t info, ByteSpan strings, std::uint32_t nameAt)
{
    return info == ListedInfo && !(nameAt < strings.size() && strings[nameAt] == '_');
}

// The bytes of the name at `at` as they lie in the table; the name read
// from them is as long or, with bytes that are no UTF-8 replaced, longer.
std::size_t LengthInTable(ByteSpan strings, std::uint32_t at)
{
    const std::size_t available = strings.size() - at;
    const void* zero = available == 0 ? nullptr : std::memchr(strings.data() + at, 0, available);
    return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (strings.data() + at))
                : available;
}

// One share of the table, counted before anything is made, so that each
// share can then fill its own places of the tables.
struct ShareCount {
    std::size_t ReadEnd = 0; // the share's end, or its first name beyond the string table
    bool Cut = false;        // at such a name
    std::size_t Listed = 0;
    std::size_t Unlisted = 0;
    std::size_t Objects = 0;
    std::size_t NameBytes = 0; // of the listed names, as they lie in the table
};

// Where each share's entries go in the tables, and what it found.
struct ShareFill {
    std::size_t Listed = 0;
    std::size_t Unlisted = 0;
    std::size_t Objects = 0;
    std::size_t NameBytes = 0; // of the listed names as read
    std::optional<Word> Main;
};

class TableReader {
public:
    TableReader(ByteSpan symbols, ByteSpan strings)
        : symbols_(symbols), strings_(strings), count_(symbols.size() / elf::SymbolSize),
          threads_(ThreadsWorth(count_, SymbolsWorthAThread)), counts_(threads_), fills_(threads_)
    {
    }

    Result<SymbolTable> Read();

private:
    ByteSpan Symbol(std::size_t i) const { return symbols_.subspan(i * elf::SymbolSize, elf::SymbolSize); }
    void Count(ShareCount& share, std::size_t first, std::size_t end) const;
    void Fill(const ShareCount& count, ShareFill& fill, std::size_t first, SymbolTable& table) const;

    ByteSpan symbols_;
    ByteSpan strings_;
    std::size_t count_;
    std::size_t threads_;
    std::vector<ShareCount> counts_;
    std::vector<ShareFill> fills_;
};

void TableReader::Count(ShareCount& share, std::size_t first, std::size_t end) const
{
    share.ReadEnd = end;
    for (std::size_t i = first; i < end; ++i) {
        const ByteSpan symbol = Symbol(i);
        const std::uint32_t nameAt = U32At(symbol, elf::st_name);
        if (nameAt > strings_.size()) {
            share.ReadEnd = i;
            share.Cut = true;
            return;
        }
        const std::uint8_t info = symbol[elf::st_info];
        if ((info & 0xF) == elf::STT_OBJECT) {
            share.Objects += U32At(symbol, elf::st_size) != 0;
        } else if ((info & 0xF) == elf::STT_FUNC) {
            if (Listed(info, strings_, nameAt)) {
                ++share.Listed;
                share.NameBytes += LengthInTable(strings_, nameAt);
            } else {
                ++share.Unlisted;
            }
        }
    }
}

void TableReader::Fill(const ShareCount& count, ShareFill& fill, std::size_t first, SymbolTable& table) const
{
    std::size_t listed = fill.Listed;
    std::size_t unlisted = fill.Unlisted;
    std::size_t objects = fill.Objects;
    for (std::size_t i = first; i < count.ReadEnd; ++i) {
        const ByteSpan symbol = Symbol(i);
        const std::uint32_t nameAt = U32At(symbol, elf::st_name);
        const std::uint8_t info = symbol[elf::st_info];
        if ((info & 0xF) == elf::STT_OBJECT) {
            const std::uint32_t value = U32At(symbol, elf::st_value);
            const std::uint32_t size = U32At(symbol, elf::st_size);
            if (size != 0 && objects < table.Objects.size())
                table.Objects[objects++] = {value, value + size,
                                            TableName(strings_, nameAt, UnlistedNameLimit).value_or("")};
            continue;
        }
        if ((info & 0xF) != elf::STT_FUNC)
            continue;
        const bool isListed = Listed(info, strings_, nameAt);
        FunctionEntry& function = isListed ? table.Functions[listed++] : table.UnlistedFunctions[unlisted++];
        function.Address = Word(U32At(symbol, elf::st_value));
        function.Size = U32At(symbol, elf::st_size);
        function.Other = symbol[elf::st_other];
        if (!isListed) {
            function.Name = *TableName(strings_, nameAt, UnlistedNameLimit);
            continue;
        }
        function.Name = *TableName(strings_, nameAt);
        fill.NameBytes += function.Name.size();
        if (function.Name == "main")
            fill.Main = function.Address;
    }
}

Result<SymbolTable> TableReader::Read()
{
    InShares(count_, threads_, [&](std::size_t share, std::size_t first, std::size_t end) {
        Count(counts_[share], first, end);
    });
    // Read as one by one: up to the first name beyond the string table.
    std::size_t shares = 0;
    std::size_t readEnd = count_;
    ShareFill total;
    std::size_t nameBytes = 0;
    while (shares < threads_) {
        const ShareCount& count = counts_[shares];
        fills_[shares] = {total.Listed, total.Unlisted, total.Objects, 0, {}};
        total.Listed += count.Listed;
        total.Unlisted += count.Unlisted;
        total.Objects += count.Objects;
        nameBytes += count.NameBytes;
        ++shares;
        if (count.Cut) {
            readEnd = count.ReadEnd;
            break;
        }
    }
    const Failure tooLarge{"is damaged: the names of its functions add up to more than 64 MiB"};
    // No name is made shorter than it lies in the table.
    if (nameBytes > MaxListedNameBytes)
        return tooLarge;
    SymbolTable table;
    table.Functions.resize(total.Listed);
    table.UnlistedFunctions.resize(total.Unlisted);
    table.Objects.resize(std::min(total.Objects, MaxObjects));
    InShares(count_, threads_, [&](std::size_t share, std::size_t first, std::size_t) {
        if (share < shares)
            Fill(counts_[share], fills_[share], first, table);
    });
    nameBytes = 0;
    for (std::size_t share = 0; share < shares; ++share) {
        nameBytes += fills_[share].NameBytes;
        if (fills_[share].Main)
            table.MainAddress = fills_[share].Main;
    }
    if (nameBytes > MaxListedNameBytes)
        return tooLarge;
    table.Unread = count_ - readEnd;
    BothAtOnce(
        threads_ > 1,
        [&] {
            std::stable_sort(table.Objects.begin(), table.Objects.end(),
                             [](const DataSymbol& a, const DataSymbol& b) { return a.Start < b.Start; });
        },
        [&] {
            std::stable_sort(
                table.UnlistedFunctions.begin(), table.UnlistedFunctions.end(),
                [](const FunctionEntry& a, const FunctionEntry& b) { return a.Address.Value() < b.Address.Value(); });
        });
    return table;
}

} // namespace

Result<SymbolTable> ReadSymbolTable(ByteSpan symbols, ByteSpan strings)
{
    return TableReader(symbols, strings).Read();
}

} // namespace divevavavozo
