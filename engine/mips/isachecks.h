#pragma once

// Code the part cannot run although the object holds it: functions in
// another instruction set than the MIPS32 the interpreter calls a block in,
// instructions of a floating-point unit the part may lack, and objects built
// for an architecture level beyond MIPS32r2.

#include "engine/common/diagnostic.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace divevavavozo {

struct PlacementFindings;

// What the part that runs the blocks has beyond a MIPS32r2 core.
struct PartFeatures {
    bool Fpu = false; // a floating-point unit (coprocessor 1)
};

// The refusal of an object whose e_flags name an architecture level a
// MIPS32r2 part lacks (MIPS32r6, whose encodings differ, or any 64-bit
// level); nothing when the level will do.
std::optional<Diagnostic> IsaLevelRefusal(const ElfScanResult& scan, std::string_view sourceName);

// The words a MIPS32 core cannot take as its own: the findings of each
// MIPS16e or microMIPS function (its symbol's st_other) replace what the
// MIPS32 checks read into its halfwords, one finding at its entry saying
// what it is; a JALX into such a function makes its caller fail with it;
// and, unless the part has one, each word that uses the floating-point unit
// is a finding of its function.
void AddIsaFindings(PlacementFindings& found, std::span<const std::uint8_t> source, const ElfScanResult& scan,
                    const BlockPlan& plan, const PartFeatures& part);

} // namespace divevavavozo
