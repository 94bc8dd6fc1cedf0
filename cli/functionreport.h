#pragma once

#include "engine/common/result.h"
#include "engine/mips/verdict.h"

#include <string>

namespace divevavavozo::cli {

// A line of --list-functions: the function's address, its size in bytes, its
// name and whether it runs where its block is loaded, with the reasons when
// it does not: "9D000000 68 lcd_pos runs".
std::string FunctionLine(const FunctionVerdict& verdict);

// --check: fails, naming them, when some functions cannot run.
Result<> CheckVerdicts(const Verdicts& verdicts);

} // namespace divevavavozo::cli
