#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo {

// What putting new CFunction blocks into a BASIC program gives.
struct BlockUpdate {
    // Why the program cannot be updated (naming the line), or nothing.
    std::optional<std::string> Refusal;
    // The updated program; every byte outside the replaced blocks is kept.
    std::string Program;
    bool Changed = false;
    // One sentence per block: "replaced lcd_init", "added lcd_clear", ...
    std::vector<std::string> Done;
};

// Puts the CFunction blocks of `newText` (the conversion's text) into
// `program`, both in the code page of the file. A block of the program with
// the same name (ASCII case folded, as the BASIC dialect compares names) is
// replaced by the new one, line for line; a block the program lacks is added
// at its end after a "'" line. New lines take the program's line end: the
// first one it holds, CR LF when it holds none.
BlockUpdate UpdateBlocks(std::string_view program, std::string_view newText);

} // namespace divevavavozo
