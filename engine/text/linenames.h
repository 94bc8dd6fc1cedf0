#pragma once

#include "engine/common/result.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"

#include <string_view>

namespace divevavavozo {

// Every name the text puts on a line of its own (block headers, the
// function marks of a merged block, the stamp line's name unless it is
// empty) must keep to that line: a control character, a line break above
// all, would cut the block short. Fails naming the first that does not.
Result<void> CheckNamesKeepToTheirLines(const BlockPlan& plan, const FunctionTable& functions,
                                        std::string_view stampName);

} // namespace divevavavozo
