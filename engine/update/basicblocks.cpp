#include "engine/update/basicblocks.h"

namespace divevavavozo {

namespace {

// One line: its text runs from where it starts to End, its line end to Next.
struct LineBounds {
    std::size_t End;
    std::size_t Next;
};

LineBounds LineFrom(std::string_view text, std::size_t start)
{
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        return {text.size(), text.size()};
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    return {end, end + (crLf ? 2 : 1)};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next word of `rest` after any blanks, taken off it.
std::string_view TakeWord(std::string_view& rest)
{
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start]))
        ++start;
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

bool IsKeyword(std::string_view word, std::string_view keyword)
{
    return FoldedName(word) == FoldedName(keyword);
}

std::optional<std::string_view> HeaderName(std::string_view line)
{
    if (!IsKeyword(TakeWord(line), "CFunction"))
        return std::nullopt;
    const std::string_view name = TakeWord(line);
    if (name.empty())
        return std::nullopt;
    return name;
}

// A comment may follow, as after any statement.
bool IsEndLine(std::string_view line)
{
    if (!IsKeyword(TakeWord(line), "End") || !IsKeyword(TakeWord(line), "CFunction"))
        return false;
    const std::string_view rest = TakeWord(line);
    return rest.empty() || rest.front() == '\'';
}

std::string LineText(std::size_t number)
{
    return "line " + std::to_string(number);
}

} // namespace

std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

BasicBlocks FindBlocks(std::string_view text)
{
    BasicBlocks found;
    std::optional<BlockSpan> open;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const LineBounds bounds = LineFrom(text, start);
        const std::string_view line = text.substr(start, bounds.End - start);
        ++number;
        if (found.FirstLineEnd.empty())
            found.FirstLineEnd = text.substr(bounds.End, bounds.Next - bounds.End);
        if (line.find('\0') != std::string_view::npos) {
            found.Refusal = LineText(number) + " holds a NUL byte, which no BASIC text does";
            return found;
        }
        if (const auto name = HeaderName(line)) {
            if (open) {
                found.Refusal = LineText(open->HeaderLine) + ": CFunction " + std::string(open->Name) +
                                " has no End CFunction before the next CFunction on " + LineText(number);
                return found;
            }
            open = BlockSpan{*name, start, 0, number};
        } else if (open && IsEndLine(line)) {
            open->End = bounds.End;
            found.Blocks.push_back(*open);
            open.reset();
        }
        start = bounds.Next;
    }
    if (open) {
        found.Refusal = LineText(open->HeaderLine) + ": CFunction " + std::string(open->Name) +
                        " has no End CFunction before the end of the text";
    }
    found.EndsWithLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';
    return found;
}

void AppendWithLineEnds(std::string& out, std::string_view text, std::string_view lineEnd)
{
    for (std::size_t start = 0; start < text.size();) {
        const LineBounds bounds = LineFrom(text, start);
        out.append(text.substr(start, bounds.End - start));
        if (bounds.Next > bounds.End)
            out.append(lineEnd);
        start = bounds.Next;
    }
}

} // namespace divevavavozo
