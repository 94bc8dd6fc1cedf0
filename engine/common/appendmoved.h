#pragma once

#include <iterator>
#include <utility>
#include <vector>

namespace divevavavozo {

// Moves the items of `from` onto the end of `to`, leaving `from` empty;
// into an empty `to` the whole list moves, with no item moved one by one.
template <typename Item>
void AppendMoved(std::vector<Item>& to, std::vector<Item>& from)
{
    if (to.empty())
        to.swap(from);
    std::move(from.begin(), from.end(), std::back_inserter(to));
    from.clear();
}

} // namespace divevavavozo
