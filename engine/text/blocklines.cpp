#include "engine/text/blocklines.h"

#include <cstring>
#include <string>

namespace divevavavozo {

namespace {

// The "'name" line that marks a function inside a merged block starts so.
constexpr std::string_view CommentStart = "    '";
static_assert(CommentStart.substr(0, 4) == IndentPrefix);

} // namespace

void BlockLines::Line(std::string_view line)
{
    output_.Append(LineBreak);
    output_.Append(line);
    listing_.AppendLine(line);
}

void BlockLines::Line(std::string_view start, std::string_view name)
{
    // Made in place at the end of the text, as a block's header or comment
    // comes for each of hundreds of thousands of functions; a name too long
    // for the room (it may be megabytes) is joined apart.
    const std::size_t length = LineBreak.size() + start.size() + name.size();
    if (length > OutputText::MaxRoom) {
        std::string line(start);
        line += name;
        Line(line);
        return;
    }
    char* room = output_.Room(length);
    std::memcpy(room, LineBreak.data(), LineBreak.size());
    std::memcpy(room + LineBreak.size(), start.data(), start.size());
    std::memcpy(room + LineBreak.size() + start.size(), name.data(), name.size());
    listing_.AppendLine(std::string_view(room + LineBreak.size(), length - LineBreak.size()));
    output_.Advance(length);
}

void BlockLines::OpenBlock(std::string_view name, Word offset)
{
    Line("CFunction ", name);
    Line(IndentPrefix, HexText(offset));
}

void BlockLines::CloseBlock()
{
    FlushLine();
    Line("End CFunction");
}

void BlockLines::Separate()
{
    Line("'");
}

void BlockLines::Comment(std::string_view name)
{
    Line(CommentStart, name);
}

void BlockLines::AppendWords(std::span<const Word> words)
{
    if (wordCounter_ == 0) {
        line_ = output_.Room(DataLineStart.size() + WordsPerLine * WordWidth);
        std::memcpy(line_, DataLineStart.data(), DataLineStart.size());
    }
    WriteSpacedWords(words, line_ + DataLineStart.size() + WordWidth * wordCounter_);
    wordCounter_ += words.size();
    if (wordCounter_ == WordsPerLine)
        FlushLine();
}

void BlockLines::FlushLine()
{
    if (wordCounter_ == 0)
        return;
    const std::size_t length = DataLineStart.size() + WordWidth * wordCounter_;
    listing_.AppendLine(std::string_view(line_ + LineBreak.size(), length - LineBreak.size()));
    output_.Advance(length);
    wordCounter_ = 0;
}

} // namespace divevavavozo
