#include "engine/update/blockbytes.h"

#include "engine/common/platform.h"
#include "engine/delivery/codepage.h"
#include "engine/text/textformat.h"

#include <algorithm>
#include <string>

namespace divevavavozo {

namespace {

// A replaced block mostly differs from the old one within its first lines,
// which are compared alone first, so that the rest is seldom encoded.
constexpr std::size_t FirstStretch = 1024;

// Whether the text's bytes as the program holds them are the program's from
// `at` up to `end`, encoded piece by piece, so that not even a large block is
// held twice; moves `at` past them.
bool SameAt(std::string_view text, std::string_view lineEnd, std::string_view program, std::size_t& at,
            std::size_t end)
{
    return WriteBlockBytes(text, lineEnd, [&](std::string_view piece) {
        if (piece.size() > end - at || program.substr(at, piece.size()) != piece)
            return false;
        at += piece.size();
        return true;
    });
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
    if (same_ && !text.empty())
        same_ = SameAt(text, lineEnd_, program_, at_, end_);
}

bool SameBytes(std::string_view text, std::string_view lineEnd, std::string_view program, const BlockSpan& old)
{
    BlockComparison comparison(program, old, lineEnd);
    comparison.Feed(text);
    return comparison.Same();
}

} // namespace divevavavozo
