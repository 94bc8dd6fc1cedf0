#pragma once

#include "engine/common/blockview.h"
#include "engine/common/result.h"

#include <string_view>

namespace divevavavozo {

// Every name the text puts on a line of its own (block headers, the
// function marks of a merged block, the stamp line's name unless it is
// empty) must keep to that line: a control character, a line break above
// all, would cut the block short. A block that goes into a program must
// also be found again by its name, which the program's reader ends at a
// blank or a "'": `forUpdate` refuses those too. Fails naming the first
// name that does not keep.
Result<void> CheckNamesKeepToTheirLines(const BlockViews& blocks, std::string_view stampName,
                                        bool forUpdate = false);

} // namespace divevavavozo
