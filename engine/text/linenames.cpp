#include "engine/text/linenames.h"

#include "engine/common/shares.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

namespace {

// C0 controls, DEL, and the C1 controls as UTF-8 (C2 80 to C2 9F).
std::size_t ControlAt(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return i;
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80)
            return i;
    }
    return std::string_view::npos;
}

// The name with its control characters shown as escapes, so the message
// itself stays on one line.
std::string Shown(std::string_view name)
{
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else
            shown += c;
    }
    return shown;
}

Result<void> Check(std::string_view name, std::string_view what)
{
    if (ControlAt(name) == std::string_view::npos)
        return {};
    return Failure{std::string(what) + " \"" + Shown(name) +
                   "\" holds a control character, which would break its line of the BASIC text; nothing was written"};
}

// A block name that the update would read back cut short, so that it
// would add the block again on every update instead of replacing it.
Result<void> CheckReadBack(std::string_view name)
{
    const std::size_t at = name.find_first_of(" '");
    if (at == std::string_view::npos)
        return {};
    return Failure{"the block name \"" + std::string(name) + "\" holds " +
                   (name[at] == ' ' ? "a blank" : "a '") +
                   ", where the update would end the name, and add the block again on every update instead of "
                   "replacing it; give it a name without blanks and ' (-n for a merged block); nothing was written"};
}

constexpr std::size_t MarksWorthAThread = std::size_t{1} << 14;

// The first commented mark whose name would break its line. A merged block
// has a mark a function, 200,000 of them, and each name read is a miss of
// the cache: they are looked at on several threads.
std::optional<std::size_t> FirstBrokenMark(std::span<const BlockViewMark> marks)
{
    const std::size_t threads = ThreadsWorth(marks.size(), MarksWorthAThread);
    std::vector<std::size_t> firstOfShare(threads, marks.size());
    InShares(marks.size(), threads, [&](std::size_t share, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (marks[i].Commented && ControlAt(marks[i].Name) != std::string_view::npos) {
                firstOfShare[share] = i;
                return;
            }
        }
    });
    const std::size_t first = *std::min_element(firstOfShare.begin(), firstOfShare.end());
    return first == marks.size() ? std::nullopt : std::optional(first);
}

} // namespace

Result<void> CheckNamesKeepToTheirLines(const BlockViews& blocks, std::string_view stampName, bool forUpdate)
{
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        const BlockView block = blocks.View(i);
        if (auto fine = Check(block.Name, "the block name"); !fine)
            return fine;
        if (forUpdate) {
            if (auto fine = CheckReadBack(block.Name); !fine)
                return fine;
        }
        if (const auto bad = FirstBrokenMark(block.Marks))
            return Check(block.Marks[*bad].Name, "the function name");
    }
    return Check(stampName, "the name for the stamp line");
}

} // namespace divevavavozo
