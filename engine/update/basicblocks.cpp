#include "engine/update/basicblocks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace divevavavozo {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Where the next CR or LF lies from `start` on, or the text's size. Sixteen
// bytes at a time where the machine has SSE2: a program that holds the
// blocks of a large object is a hundred megabytes, and a byte at a time its
// reading took longer than the conversion it waits for. (find_first_of
// calls memchr for each byte.)
std::size_t NextLineBreak(std::string_view text, std::size_t start)
{
    std::size_t at = start;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const int breaks = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (breaks != 0)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(breaks)));
    }
#endif
    while (at < text.size() && text[at] != '\r' && text[at] != '\n')
        ++at;
    return at;
}

// One line: its text runs from where it starts to End, its line end to Next.
struct LineBounds {
    std::size_t End;
    std::size_t Next;
};

LineBounds LineFrom(std::string_view text, std::size_t start)
{
    const std::size_t end = NextLineBreak(text, start);
    if (end == text.size())
        return {end, end};
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    return {end, end + (crLf ? 2 : 1)};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next word of `rest` after any blanks, taken off it; a word ends at a
// blank or at the "'" of a comment.
std::string_view TakeWord(std::string_view& rest)
{
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start]))
        ++start;
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '\'')
        ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// `keyword` in lower case.
bool IsKeyword(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (FoldedChar(word[i]) != keyword[i])
            return false;
    }
    return true;
}

// Most lines are data lines; only one that starts with a C or an E after its
// blanks is worth taking apart.
bool MayBeKeywordLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    return i < line.size() && (FoldedChar(line[i]) == 'c' || FoldedChar(line[i]) == 'e');
}

std::optional<std::string_view> HeaderName(std::string_view line)
{
    if (!IsKeyword(TakeWord(line), "cfunction"))
        return std::nullopt;
    return TakeWord(line);
}

bool IsEndLine(std::string_view line)
{
    if (!IsKeyword(TakeWord(line), "end") || !IsKeyword(TakeWord(line), "cfunction"))
        return false;
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    return i == line.size() || line[i] == '\'';
}

Failure Unterminated(const BlockSpan& open, std::string_view before)
{
    return Failure{"CFunction " + open.Name + " has no End CFunction before " + std::string(before), open.HeaderLine};
}

} // namespace

Result<void> BlockFinder::Feed(std::string_view piece)
{
    // At once, not only when its line is complete: a file of zeros has none.
    if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
        const auto before = static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
        if (auto fed = Feed(piece.substr(0, before)); !fed)
            return fed;
        const bool afterCr = !pending_.empty() && pending_.back() == '\r';
        return Failure{"a NUL byte, which no BASIC text holds", number_ + (afterCr ? 2 : 1)};
    }
    if (piece.empty())
        return {};
    last_ = piece.back();
    // The rest of a long line: nothing to take apart yet, and what is held
    // is not searched again.
    if (!pending_.empty() && pending_.back() != '\r' && !std::memchr(piece.data(), '\n', piece.size()) &&
        !std::memchr(piece.data(), '\r', piece.size())) {
        pending_.append(piece);
        return {};
    }
    if (!pending_.empty()) {
        // The held line is completed up to the piece's first LF, which ends
        // every line held; the rest of the piece is taken apart where it is,
        // not copied after it.
        const void* lf = std::memchr(piece.data(), '\n', piece.size());
        const std::size_t head =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1 : piece.size();
        pending_.append(piece.substr(0, head));
        if (auto held = HeldLines(); !held)
            return held;
        piece.remove_prefix(head);
        if (piece.empty())
            return {};
    }
    const auto rest = Lines(piece, pendingStart_);
    if (!rest)
        return rest.Error();
    pending_.assign(piece.substr(*rest));
    pendingStart_ += *rest;
    return {};
}

Result<void> BlockFinder::HeldLines()
{
    const auto rest = Lines(pending_, pendingStart_);
    if (!rest)
        return rest.Error();
    pending_.erase(0, *rest);
    pendingStart_ += *rest;
    return {};
}

Result<std::size_t> BlockFinder::Lines(std::string_view view, std::size_t base)
{
    std::size_t start = 0;
    while (start < view.size()) {
        const LineBounds bounds = LineFrom(view, start);
        // A line is complete only with its line end, and a CR at the end of
        // what came so far may be the start of a CR LF.
        if (bounds.End == view.size() || (bounds.End + 1 == view.size() && view[bounds.End] == '\r'))
            break;
        if (auto fine = Line(view.substr(start, bounds.End - start), base + start, base + bounds.End,
                             view.substr(bounds.End, bounds.Next - bounds.End));
            !fine)
            return fine.Error();
        start = bounds.Next;
    }
    return start;
}

Result<void> BlockFinder::Line(std::string_view line, std::size_t start, std::size_t end, std::string_view lineEnd)
{
    ++number_;
    if (number_ == 1 && line.starts_with(ByteOrderMark)) {
        line.remove_prefix(ByteOrderMark.size());
        start += ByteOrderMark.size();
    }
    if (found_.FirstLineEnd.empty())
        found_.FirstLineEnd = lineEnd;
    if (!MayBeKeywordLine(line))
        return {};
    if (const auto name = HeaderName(line)) {
        if (open_)
            return Unterminated(*open_, "the next CFunction on line " + std::to_string(number_));
        open_ = BlockSpan{std::string(*name), start, 0, number_};
    } else if (open_ && IsEndLine(line)) {
        open_->End = end;
        found_.Blocks.push_back(std::move(*open_));
        open_.reset();
        if (onFound_)
            onFound_(found_.Blocks.back(), found_.FirstLineEnd);
    }
    return {};
}

Result<BasicBlocks> BlockFinder::Finish()
{
    const std::size_t size = pendingStart_ + pending_.size();
    // The last line, without a line end or with a lone CR.
    if (!pending_.empty()) {
        const bool cr = pending_.back() == '\r';
        const std::string_view line = std::string_view(pending_).substr(0, pending_.size() - (cr ? 1 : 0));
        if (auto fine = Line(line, pendingStart_, pendingStart_ + line.size(), cr ? "\r" : ""); !fine)
            return fine.Error();
    }
    if (open_)
        return Unterminated(*open_, "the end of the text");
    found_.Size = size;
    const bool onlyMark = size == ByteOrderMark.size() && number_ == 1 && pending_ == ByteOrderMark;
    found_.EndsWithLineEnd = size == 0 || onlyMark || last_ == '\n' || last_ == '\r';
    return std::move(found_);
}

Result<BasicBlocks> FindBlocks(std::string_view text)
{
    BlockFinder finder;
    if (auto fed = finder.Feed(text); !fed)
        return fed.Error();
    return finder.Finish();
}

} // namespace divevavavozo
