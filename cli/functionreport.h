#pragma once

#include "engine/common/result.h"
#include "engine/mips/verdict.h"
#include "engine/run.h"

#include <string>

namespace divevavavozo::cli {

// A line of --list-functions: the function's address, its size in bytes, its
// name and whether it runs where its block is loaded, with the reasons when
// it does not: "9D000000 68 lcd_pos runs".
std::string FunctionLine(const FunctionVerdict& verdict);

// A line of --list-functions after the functions, one a block: its name, its
// words and what it carries beyond its own code: "block lcd_line 76 words:
// carries lcd_put (12 words), lcd_pos (24 words)".
std::string BlockLine(const BlockSummary& block);

// --check: fails, naming them, when some functions cannot run; a merged
// text has one block.
Result<> CheckVerdicts(const Verdicts& verdicts, ConversionMode mode = ConversionMode::Join);

} // namespace divevavavozo::cli
