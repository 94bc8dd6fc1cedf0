#include "textconversion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace divevavavozo {

namespace {

// A listed function together with the index of the word at which it starts.
struct Boundary {
    std::uint64_t Step;
    std::size_t Row;
};

std::uint64_t WordCount(std::uint32_t textSize)
{
    return (std::uint64_t{textSize} + 3) / 4;
}

// The functions in the order the walk reaches them, table order among those
// that share an address, so the walk never compares a word with every row.
std::vector<Boundary> PlanBoundaries(const ElfScanResult& scan, std::uint64_t words, Diagnostics& warnings)
{
    std::vector<Boundary> boundaries;
    const auto& functions = scan.Functions;
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const std::uint32_t offset = functions[row].Address.Value() - scan.Text.TextAddress.Value();
        if (offset % 4 == 0 && offset / 4 < words) {
            boundaries.push_back({offset / 4, row});
        } else {
            warnings.push_back({Severity::Warning, "function " + functions[row].Name + " at " +
                                                       functions[row].Address.Text() +
                                                       " does not start a word of .text; it gets no block or "
                                                       "comment of its own and its code stays with the function "
                                                       "before it"});
        }
    }
    std::stable_sort(boundaries.begin(), boundaries.end(),
                     [](const Boundary& a, const Boundary& b) { return a.Step < b.Step; });
    return boundaries;
}

std::size_t ReserveEstimate(const ElfScanResult& scan, std::uint64_t words)
{
    std::size_t names = 0;
    for (const auto& function : scan.Functions)
        names += function.Name.size() + 64;
    const std::uint64_t lines = words / 8 + scan.Functions.size() + 2;
    return static_cast<std::size_t>(words * 9 + lines * 6 + names + 256);
}

class BlockWriter {
public:
    BlockWriter(ListingPane& listing, std::string& output) : listing_(listing), output_(output) {}

    void Line(std::string_view line)
    {
        output_ += LineBreak;
        output_ += line;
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

    bool BlockOpen() const { return blockOpen_; }

    void AppendWord(HexWord word)
    {
        if (wordCounter_ == 0) {
            output_ += LineBreak;
            lineStart_ = output_.size();
            output_ += IndentPrefix;
        }
        word.AppendTo(output_);
        output_ += ' ';
        if (++wordCounter_ == 8)
            FlushLine();
    }

    void FlushLine()
    {
        if (wordCounter_ == 0)
            return;
        listing_.AppendLine(std::string_view(output_).substr(lineStart_));
        wordCounter_ = 0;
    }

private:
    ListingPane& listing_;
    std::string& output_;
    std::size_t lineStart_ = 0;
    int wordCounter_ = 0;
    bool blockOpen_ = false;
};

} // namespace

void ConvertText(SourceReader& reader, const ElfScanResult& scan, ConversionMode mode, std::string_view baseName,
                 ListingPane& listing, std::string& outputText, Diagnostics& warnings)
{
    const bool merge = mode == ConversionMode::Merge;
    const auto& functions = scan.Functions;
    const HexWord textAddress = scan.Text.TextAddress;
    const std::uint64_t words = WordCount(scan.Text.TextSize);
    const std::vector<Boundary> boundaries = PlanBoundaries(scan, words, warnings);
    outputText.reserve(outputText.size() + ReserveEstimate(scan, words));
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
            writer.OpenBlock(owner.Name, HexWord(static_cast<std::uint32_t>(leadingWords)));
            warnings.push_back({Severity::Warning, "the " + std::to_string(leadingWords) +
                                                       " words of .text before " + owner.Name +
                                                       " were put in its block, whose entry point is therefore "
                                                       "at that offset"});
        }
    }

    reader.Seek(scan.Text.TextOffset);
    HexWord currentAddress = textAddress;
    std::size_t next = 0;
    for (std::uint64_t step = 0; step < words; ++step) {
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
            if (inMain || ownsLeadingWords)
                continue;
            if (writer.BlockOpen())
                writer.CloseBlock();
            writer.OpenBlock(function.Name, HexWord(0));
        }

        HexWord word = reader.ReadHexWord();
        if (merge || (writer.BlockOpen() && !inMain)) {
            if (IsCallWord(word)) {
                const HexWord target = CallTarget(word, textAddress);
                if (!RelativeCallFits(currentAddress, target)) {
                    warnings.push_back({Severity::Warning, "the call at " + currentAddress.Text() + " to " +
                                                               target.Text() +
                                                               " is too far for a relative branch; the rewritten "
                                                               "word branches elsewhere"});
                }
                word = RelativeCallWord(currentAddress, target);
            }
            writer.AppendWord(word);
        }
        currentAddress = NextAddress(currentAddress);
    }
    writer.FlushLine();

    if (writer.BlockOpen()) {
        writer.Line("End CFunction");
    } else {
        const std::string why = words == 0 ? ".text holds no words"
                                           : "no listed function other than main starts a word of .text";
        warnings.push_back({Severity::Warning, "no CFunction block was written: " + why});
    }
    outputText += LineBreak;
}

} // namespace divevavavozo
