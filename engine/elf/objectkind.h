#pragma once

// Whether an ELF header describes something this tool can convert: a
// linked MIPS object. Anything else has no code at its final addresses, or
// code of another processor.

#include "engine/common/result.h"

#include <cstdint>

namespace divevavavozo {

// The refusal, when there is one, reads after the object's name and says
// what to do instead.
Result<> CheckObjectKind(std::uint16_t type, std::uint16_t machine);

} // namespace divevavavozo
