/*
 * Holds the fixed help text and hands it out either as separate lines or as one string. Both forms
 * read the same table, so an edit to a line reaches both.
 */
#include "ui/core/helptext.h"

#include <array>
#include <cstddef>

namespace divevavavozo::ui {

namespace {

// The size is written out: a line more than 17 does not compile, and a line fewer leaves an empty
// one at the end.
constexpr std::array<std::string_view, 17> Lines{
    "When choosing the name of the file for the Basic output, ",
    "if you don't specify any extension, '.BAS' will be appended automatically.",
    "",
    "Choose 'Join' Or 'Merge' To define the output format",
    "'Join' is typically used For individual CFunctions, each function in the .ELF file",
    "is given its own header, all the CFunctions are output to a single file but can",
    "then be copied and pasted as required. When 'Join' is chosen the 'main' function",
    "is a dummy And is Not included in the output.",
    "'Merge' is used For CFunctions such as drivers where one C function can",
    "be called from another.",
    "",
    "You can rerun with the same input and destination files",
    "by selecting 'Join' or 'Merge' again.",
    "",
    "'New' will allow you to select different source (ELF) and destination (BAS) files.",
    "",
    "As well as writing to the destination BAS file, the output is copied to the clipboard.",
};

} // namespace

std::span<const std::string_view> HelpLines()
{
    // The span points at static data, so it stays valid for the whole program.
    return Lines;
}

std::string HelpText(std::string_view lineBreak)
{
    // Starting with the first line puts breaks only between lines: 17 lines take 16 breaks.
    std::string text(Lines.front());
    for (std::size_t i = 1; i < Lines.size(); ++i) {
        text += lineBreak;
        text += Lines[i];
    }
    return text;
}

} // namespace divevavavozo::ui
