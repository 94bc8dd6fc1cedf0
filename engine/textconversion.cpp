/*
 * Reads the words of .text in one forward pass and prints them as CFunction blocks, with call
 * words rewritten as relative ones. The listed functions are first sorted by starting word;
 * ConvertText then walks from one boundary to the next, adding a comment there in merge mode and
 * otherwise changing blocks and leaving out main. BlockWriter holds the data line under way, which
 * has to be flushed before another kind of line is written. The reader's position, the step and
 * the current address must move on together, since a rewritten call depends on its own address.
 */
#include "textconversion.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <span>
#include <vector>

namespace divevavavozo {

namespace {

// ReserveEstimate divides by a literal 8 for the same line length, so the two change together.
constexpr std::size_t WordsPerLine = 8;

// A listed function together with the index of the word at which it starts.
struct Boundary {
    // Counted in words from the start of .text; Row is the function's index in scan.Functions.
    std::uint64_t Step;
    std::size_t Row;
};

std::uint64_t WordCount(std::uint32_t textSize)
{
    // Rounds up, so 10 bytes give 3 words. Widening before the addition keeps a size near the
    // 32-bit limit from wrapping to a tiny count.
    return (std::uint64_t{textSize} + 3) / 4;
}

// Warnings of one kind, each given in full up to a limit and then counted,
// so that an object full of them gives a readable listing, not a flood.
class LimitedWarnings {
public:
    LimitedWarnings(Diagnostics& warnings, std::string_view rest) : warnings_(warnings), rest_(rest) {}

    // `text` makes the warning's text, only when it is still given in full.
    template <typename Text>
    void Add(Text text)
    {
        if (++count_ <= Named)
            warnings_.push_back({Severity::Warning, text()});
    }

    // Belongs after the last Add: 130 warnings then give 100 in full and one line for the other
    // 30.
    void Summarise() const
    {
        if (count_ > Named)
            warnings_.push_back({Severity::Warning, "and " + std::to_string(count_ - Named) + " more " + rest_});
    }

private:
    static constexpr std::uint64_t Named = 100;
    Diagnostics& warnings_;
    std::string rest_;
    std::uint64_t count_ = 0;
};

// The functions in the order the walk reaches them, table order among those
// that share an address, so the walk never compares a word with every row.
std::vector<Boundary> PlanBoundaries(const ElfScanResult& scan, std::uint64_t words, Diagnostics& warnings)
{
    std::vector<Boundary> boundaries;
    LimitedWarnings unreached(warnings, "functions that do not start a word of .text");
    const auto& functions = scan.Functions;
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const auto& function = functions[row];
        // The subtraction is unsigned, so a function below .text wraps to a huge offset: 0x1000
        // against a start of 0x2000 gives 0xFFFFF000, which the range test turns away.
        const std::uint32_t offset = function.Address.Value() - scan.Text.TextAddress.Value();
        if (offset % 4 == 0 && offset / 4 < words) {
            boundaries.push_back({offset / 4, row});
            continue;
        }
        unreached.Add([&] {
            return "function " + function.Name + " at " + function.Address.Text() +
                   " does not start a word of .text; it gets no block or comment of its own and its code stays "
                   "with the function before it";
        });
    }
    unreached.Summarise();
    std::stable_sort(boundaries.begin(), boundaries.end(),
                     [](const Boundary& a, const Boundary& b) { return a.Step < b.Step; });
    return boundaries;
}

// Counts nine characters a word, six for each line's break and indent, and a flat 64 beside each
// name. For 80 words and one function named "abcd" that is 720 + 78 + 68 + 256 = 1122.
std::size_t ReserveEstimate(const ElfScanResult& scan, std::uint64_t words)
{
    std::size_t names = 0;
    for (const auto& function : scan.Functions)
        names += function.Name.size() + 64;
    const std::uint64_t lines = words / 8 + scan.Functions.size() + 2;
    return static_cast<std::size_t>(words * 9 + lines * 6 + names + 256);
}

// Each line is written with its break in front, so the text still needs one after the last line.
// Words of a data line are not part of the output's length until FlushLine advances over them, and
// Line does not flush by itself, so callers flush before they open, close or comment.
class BlockWriter {
public:
    BlockWriter(ListingPane& listing, OutputText& output) : listing_(listing), output_(output) {}

    void Line(std::string_view line)
    {
        output_.Append(LineBreak);
        output_.Append(line);
        listing_.AppendLine(line);
    }

    void OpenBlock(std::string_view name, HexWord offset)
    {
        std::string header = "CFunction ";
        header += name;
        Line(header);
        std::string offsetLine(IndentPrefix);
        offset.AppendTo(offsetLine);
        Line(offsetLine);
        blockOpen_ = true;
    }

    void CloseBlock()
    {
        Line("End CFunction");
        Line("'");
    }

    // Stays true from the first OpenBlock on. CloseBlock need not reset it, as the walk calls it
    // only just before opening the next block.
    bool BlockOpen() const { return blockOpen_; }

    // Words the current data line still has room for.
    std::size_t LineRoom() const { return WordsPerLine - wordCounter_; }

    // At most LineRoom() words; the data line is made in place at the end of
    // the output.
    void AppendWords(std::span<const HexWord> words)
    {
        if (wordCounter_ == 0) {
            line_ = output_.Room(DataStart + WordsPerLine * WordWidth);
            std::memcpy(line_, "\r\n    ", DataStart);
        }
        // The position follows from the words already in the line: with two there, the next starts
        // at 6 + 9 * 2 = 24.
        WriteSpacedWords(words, line_ + DataStart + WordWidth * wordCounter_);
        wordCounter_ += words.size();
        // Flushing a full line at once keeps LineRoom() above 0, without which the caller's loop
        // would stop moving on.
        if (wordCounter_ == WordsPerLine)
            FlushLine();
    }

    void FlushLine()
    {
        if (wordCounter_ == 0)
            return;
        const std::size_t length = DataStart + WordWidth * wordCounter_;
        listing_.AppendLine(std::string_view(line_ + LineBreak.size(), length - LineBreak.size()));
        output_.Advance(length);
        wordCounter_ = 0;
    }

private:
    static constexpr std::size_t WordWidth = 9; // eight digits and a space
    static constexpr std::size_t DataStart = 6; // the line break and the indent

    ListingPane& listing_;
    OutputText& output_;
    char* line_ = nullptr;
    std::size_t wordCounter_ = 0;
    bool blockOpen_ = false;
};

// The target comes from the start of .text, but the new word depends on `at`, which must therefore
// be the address of this very word. A target out of reach is warned about and the word is still
// written, so the words after it keep their places.
HexWord RewriteCall(HexWord word, HexWord at, HexWord textAddress, LimitedWarnings& farCalls)
{
    const HexWord target = CallTarget(word, textAddress);
    if (!RelativeCallFits(at, target)) {
        farCalls.Add([&] {
            return "the call at " + at.Text() + " to " + target.Text() +
                   " is too far for a relative branch; the rewritten word branches elsewhere";
        });
    }
    return RelativeCallWord(at, target);
}

} // namespace

void ConvertText(SourceReader& reader, const ElfScanResult& scan, ConversionMode mode, std::string_view baseName,
                 ListingPane& listing, OutputText& outputText, Diagnostics& warnings)
{
    const bool merge = mode == ConversionMode::Merge;
    const auto& functions = scan.Functions;
    const HexWord textAddress = scan.Text.TextAddress;
    const std::uint64_t words = WordCount(scan.Text.TextSize);
    const std::vector<Boundary> boundaries = PlanBoundaries(scan, words, warnings);
    outputText.Reserve(ReserveEstimate(scan, words));
    BlockWriter writer(listing, outputText);

    // Words before the first listed function (a static helper placed first)
    // must still lie inside a block.
    const std::uint64_t leadingWords = boundaries.empty() ? words : boundaries.front().Step;
    bool inMain = false;
    if (merge) {
        if (words > 0)
            writer.OpenBlock(baseName, MainOffset(scan.MainAddress, textAddress));
    } else if (leadingWords > 0 && !boundaries.empty()) {
        const auto& owner = functions[boundaries.front().Row];
        inMain = owner.Name == "main";
        if (inMain) {
            warnings.push_back({Severity::Warning, "the " + std::to_string(leadingWords) +
                                                       " words of .text before main were left out with it"});
        } else {
            // The entry point is given in words, not bytes: a first function 12 bytes into .text
            // gives 3.
            const HexWord entry(static_cast<std::uint32_t>(leadingWords));
            writer.OpenBlock(owner.Name, entry);
            warnings.push_back({Severity::Warning, "the " + std::to_string(leadingWords) + " words of .text before " +
                                                       owner.Name + " open its block; its entry point is at offset " +
                                                       entry.Text()});
        }
    }

    reader.Seek(scan.Text.TextOffset);
    LimitedWarnings farCalls(warnings, "calls too far for a relative branch");
    HexWord currentAddress = textAddress;
    std::size_t next = 0;
    for (std::uint64_t step = 0; step < words;) {
        // Each pass ends exactly at the next boundary and the boundaries are sorted, so testing
        // for equality misses none. Where several functions share a word, the last one decides
        // outside merge mode where the code goes.
        for (; next < boundaries.size() && boundaries[next].Step == step; ++next) {
            const auto& function = functions[boundaries[next].Row];
            writer.FlushLine();
            if (merge) {
                std::string comment(IndentPrefix);
                comment += '\'';
                comment += function.Name;
                writer.Line(comment);
                continue;
            }
            inMain = function.Name == "main";
            const bool ownsLeadingWords = next == 0 && leadingWords > 0;
            // The block before main stays open while main is left out; the next function or the
            // end of the text closes it. A first function with leading words had its block opened
            // before the walk, so a second header would split it.
            if (inMain || ownsLeadingWords)
                continue;
            if (writer.BlockOpen())
                writer.CloseBlock();
            writer.OpenBlock(function.Name, HexWord(0));
        }

        // The words up to the next boundary all go the same way.
        const std::uint64_t end = next < boundaries.size() ? boundaries[next].Step : words;
        if (!merge && (!writer.BlockOpen() || inMain)) {
            reader.Skip(static_cast<std::int64_t>(4 * (end - step)));
            // Without this step, calls after the skipped words would be rewritten for the wrong
            // address.
            currentAddress = HexWord(currentAddress.Value() + static_cast<std::uint32_t>(4 * (end - step)));
            step = end;
            continue;
        }
        while (step < end) {
            HexWord line[WordsPerLine];
            // Stops at the boundary as well as at the line's end, so a function of 10 words that
            // starts on a fresh line gives lines of 8 and 2.
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(writer.LineRoom(), end - step));
            for (std::size_t i = 0; i < count; ++i) {
                HexWord word = reader.ReadHexWord();
                if (IsCallWord(word))
                    word = RewriteCall(word, currentAddress, textAddress, farCalls);
                line[i] = word;
                currentAddress = NextAddress(currentAddress);
            }
            writer.AppendWords({line, count});
            step += count;
        }
    }
    writer.FlushLine();
    farCalls.Summarise();

    // The last block is ended here and not by CloseBlock, which would add a "'" line with no block
    // to follow it.
    if (writer.BlockOpen()) {
        writer.Line("End CFunction");
    } else {
        const std::string why = words == 0 ? ".text holds no words"
                                           : "no listed function other than main starts a word of .text";
        warnings.push_back({Severity::Warning, "no CFunction block was written: " + why});
    }
    outputText.Append(LineBreak);
}

} // namespace divevavavozo
