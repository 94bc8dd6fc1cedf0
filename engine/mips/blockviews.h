#pragma once

#include "engine/common/blockview.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/blockplan.h"
#include "engine/mips/blockwords.h"

#include <span>

namespace divevavavozo {

// The blocks of the plan as the printer sees them. Without `words` (before
// the rewrite) each view has its names and code, and no changed or added
// words yet. A view is made from the plan, the scan and the words alone,
// none of which it changes, so that several threads may ask for views at once.
class PlannedBlockViews final : public BlockViews {
public:
    PlannedBlockViews(std::span<const std::uint8_t> source, const ElfScanResult& scan, const BlockPlan& plan,
                      std::span<const BlockWords> words = {})
        : source_(source), scan_(scan), plan_(plan), words_(words)
    {
    }

    std::size_t Count() const override { return plan_.Blocks.size(); }
    BlockView View(std::size_t block) const override;

private:
    std::span<const std::uint8_t> source_;
    const ElfScanResult& scan_;
    const BlockPlan& plan_;
    std::span<const BlockWords> words_;
};

} // namespace divevavavozo
