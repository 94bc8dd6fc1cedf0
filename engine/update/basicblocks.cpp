#include "engine/update/basicblocks.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace divevavavozo {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// One line: its text runs from where it starts to End, its line end to Next.
struct LineBounds {
    std::size_t End;
    std::size_t Next;
};

// The lines of a text in order. Where the next CR and the next LF lie is
// kept between lines, so that each byte is searched (by memchr) only once,
// whichever of the two a text's lines end in.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // `start` grows from call to call.
    LineBounds From(std::size_t start)
    {
        const std::size_t end = std::min(Next('\r', nextCr_, start), Next('\n', nextLf_, start));
        if (end == text_.size())
            return {end, end};
        const bool crLf = text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
        return {end, end + (crLf ? 2 : 1)};
    }

private:
    std::size_t Next(char c, std::size_t& cached, std::size_t start) const
    {
        if (cached < start || cached == Unknown) {
            const void* found = std::memchr(text_.data() + start, c, text_.size() - start);
            cached = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
        }
        return cached;
    }

    static constexpr std::size_t Unknown = static_cast<std::size_t>(-1);
    std::string_view text_;
    std::size_t nextCr_ = Unknown;
    std::size_t nextLf_ = Unknown;
};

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

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `keyword` in lower case.
bool IsKeyword(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Folded(word[i]) != keyword[i])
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
    return i < line.size() && (Folded(line[i]) == 'c' || Folded(line[i]) == 'e');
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
    return Failure{"CFunction " + std::string(open.Name) + " has no End CFunction before " + std::string(before),
                   open.HeaderLine};
}

} // namespace

std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = Folded(c);
    return folded;
}

std::size_t LineOf(std::string_view text, std::size_t offset)
{
    std::size_t number = 1;
    Lines lines(text);
    for (std::size_t start = 0; start < offset && start < text.size();) {
        const LineBounds bounds = lines.From(start);
        if (bounds.Next > offset || bounds.Next == bounds.End)
            break;
        ++number;
        start = bounds.Next;
    }
    return number;
}

Result<BasicBlocks> FindBlocks(std::string_view text)
{
    BasicBlocks found;
    std::optional<BlockSpan> open;
    std::size_t number = 0;
    const std::size_t first = text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    Lines lines(text);
    for (std::size_t start = first; start < text.size();) {
        const LineBounds bounds = lines.From(start);
        const std::string_view line = text.substr(start, bounds.End - start);
        ++number;
        if (found.FirstLineEnd.empty())
            found.FirstLineEnd = text.substr(bounds.End, bounds.Next - bounds.End);
        if (MayBeKeywordLine(line)) {
            if (const auto name = HeaderName(line)) {
                if (open)
                    return Unterminated(*open, "the next CFunction on line " + std::to_string(number));
                open = BlockSpan{*name, start, 0, number};
            } else if (open && IsEndLine(line)) {
                open->End = bounds.End;
                found.Blocks.push_back(*open);
                open.reset();
            }
        }
        start = bounds.Next;
    }
    if (open)
        return Unterminated(*open, "the end of the text");
    found.EndsWithLineEnd = text.size() == first || text.back() == '\n' || text.back() == '\r';
    return found;
}

} // namespace divevavavozo
