#include "engine/text/linenames.h"

#include "engine/common/controlsshown.h"
#include "engine/common/shares.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace divevavavozo {

namespace {

Result<void> Check(std::string_view name, std::string_view what)
{
    if (FirstControl(name) == std::string_view::npos)
        return {};
    return Failure{std::string(what) + " \"" + ShowingControls(name) +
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
constexpr std::size_t BlocksWorthAThread = std::size_t{1} << 11;

// The first item of [0, count) that `broken` finds, looked for on several
// threads when the items are many; `count` when there is none.
template <typename Broken>
std::size_t FirstBroken(std::size_t count, std::size_t itemsWorthAThread, const Broken& broken)
{
    const auto firstIn = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (broken(i))
                return i;
        }
        return count;
    };
    const std::size_t threads = ThreadsWorth(count, itemsWorthAThread);
    if (threads == 1)
        return firstIn(0, count);
    std::vector<std::size_t> firstOfShare(threads, count);
    InShares(count, threads, [&](std::size_t share, std::size_t first, std::size_t end) {
        firstOfShare[share] = firstIn(first, end);
    });
    return *std::min_element(firstOfShare.begin(), firstOfShare.end());
}

// What is wrong with the names of one block, in the order they are told.
Result<void> CheckBlock(const BlockView& block, bool forUpdate)
{
    if (auto fine = Check(block.Name, "the block name"); !fine)
        return fine;
    if (forUpdate) {
        if (auto fine = CheckReadBack(block.Name); !fine)
            return fine;
    }
    // A merged block has a mark a function, 200,000 of them, and each name
    // read is a miss of the cache.
    const auto& marks = block.Marks;
    const auto checked = [&](std::size_t i) {
        return marks[i].Commented ? Check(marks[i].Name, "the function name") : Result<void>();
    };
    const std::size_t bad =
        FirstBroken(marks.size(), MarksWorthAThread, [&](std::size_t i) { return !checked(i); });
    if (bad < marks.size())
        return checked(bad);
    return {};
}

} // namespace

// A Join of 200,000 functions has as many blocks: they are looked at on
// several threads, and the first broken one in the text's order is told.
Result<void> CheckNamesKeepToTheirLines(const BlockViews& blocks, std::string_view stampName, bool forUpdate)
{
    const std::size_t bad = FirstBroken(blocks.Count(), BlocksWorthAThread,
                                        [&](std::size_t i) { return !CheckBlock(blocks.View(i), forUpdate); });
    if (bad < blocks.Count())
        return CheckBlock(blocks.View(bad), forUpdate);
    return Check(stampName, "the name for the stamp line");
}

} // namespace divevavavozo
