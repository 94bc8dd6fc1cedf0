#include "engine/update/blockbytes.h"

#include "engine/common/platform.h"
#include "engine/text/textformat.h"

#include <algorithm>
#include <string>

namespace divevavavozo {

namespace {

// A replaced block mostly differs from the old one within its first lines,
// which are compared alone first, so that the rest is seldom encoded or read.
constexpr std::size_t FirstStretch = 1024;

// Compares the text's bytes as the program holds them with the program's
// from `at` up to `end`, piece by piece, so that not even a large block is
// held twice; moves `at` past them. Nothing when the program could not be
// read.
std::optional<bool> SameAt(std::string_view text, std::string_view lineEnd, const ProgramBytes& program,
                           std::size_t& at, std::size_t end)
{
    bool unreadable = false;
    const bool same = WriteBlockBytes(text, lineEnd, [&](std::string_view piece) {
        const std::size_t size = piece.size();
        if (size > end - at)
            return false;
        bool equal = true;
        const bool read = program.Read(at, size, [&](std::string_view bytes) {
            equal = piece.starts_with(bytes);
            piece.remove_prefix(bytes.size());
            return equal;
        });
        unreadable = equal && !read;
        at += size;
        return equal && read;
    });
    if (unreadable)
        return std::nullopt;
    return same;
}

} // namespace

bool WriteBlockBytes(std::string_view text, std::string_view lineEnd, const ByteSink& sink)
{
    if (lineEnd == LineBreak)
        return EncodeToCodePage(text, sink);
    std::string piece;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(LineBreak, start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        piece.append(text.substr(start, stop - start));
        start = stop;
        if (end != std::string_view::npos) {
            piece.append(lineEnd);
            start += LineBreak.size();
        }
        if (piece.size() >= TextPieceSize) {
            if (!EncodeToCodePage(piece, sink))
                return false;
            piece.clear();
        }
    }
    return piece.empty() || EncodeToCodePage(piece, sink);
}

void BlockComparison::Feed(std::string_view text)
{
    if (fed_ < FirstStretch) {
        // Parted after a line end, which a line end of the program replaces whole.
        const std::size_t cut = text.find(LineBreak, std::min(text.size(), FirstStretch - fed_));
        const std::size_t split = cut == std::string_view::npos ? text.size() : cut + LineBreak.size();
        Compare(text.substr(0, split));
        text.remove_prefix(split);
    }
    Compare(text);
}

void BlockComparison::Compare(std::string_view text)
{
    fed_ += text.size();
    if (!same_ || unreadable_ || text.empty())
        return;
    const auto same = SameAt(text, lineEnd_, program_, at_, end_);
    if (same)
        same_ = *same;
    else
        unreadable_ = true;
}

std::optional<bool> BlockComparison::Same() const
{
    if (unreadable_)
        return std::nullopt;
    return same_ && at_ == end_;
}

std::optional<bool> SameBytes(std::string_view text, std::string_view lineEnd, const ProgramBytes& program,
                              const BlockSpan& old)
{
    BlockComparison comparison(program, old, lineEnd);
    comparison.Feed(text);
    return comparison.Same();
}

} // namespace divevavavozo
