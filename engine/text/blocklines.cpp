#include "engine/text/blocklines.h"

#include <cstring>
#include <string>

namespace divevavavozo {

void BlockLines::Line(std::string_view line)
{
    output_.Append(LineBreak);
    output_.Append(line);
    listing_.AppendLine(line);
}

void BlockLines::OpenBlock(std::string_view name, Word offset)
{
    std::string header = "CFunction ";
    header += name;
    Line(header);
    std::string offsetLine(IndentPrefix);
    offsetLine += HexText(offset);
    Line(offsetLine);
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
    std::string comment(IndentPrefix);
    comment += '\'';
    comment += name;
    Line(comment);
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
