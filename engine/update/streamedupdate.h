#pragma once

#include "engine/common/platform.h"
#include "engine/common/result.h"
#include "engine/update/keptblocks.h"
#include "engine/update/programfile.h"
#include "engine/update/updatewriter.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace divevavavozo {

// Puts the blocks of one or more conversions into a BASIC program while they
// are converted. It is the text receiver of each run in turn and takes their
// texts one after another; once the program is open and the last run told
// its blocks' names, the program is laid out once and the update is written
// into a temporary file beside it as far as the blocks have arrived. Only
// what arrives before the program needs it is kept in memory. The texts are
// taken on the run's thread: the file's own writer thread does the writing,
// and a thread of the update's own beside it gained nothing.
class StreamedUpdate final : public TextSink {
public:
    // `program` is being opened, by a thread that waits on none of the
    // texts; `runs` is how many runs are to come.
    StreamedUpdate(std::future<Result<ProgramFile>> program, std::size_t runs);

    void BlockNames(std::span<const std::string_view> names) override;
    void BlockStarts(std::size_t index, std::uint64_t at) override;
    void BlockEnds(std::size_t index, std::uint64_t at) override;
    void Take(std::string_view piece) override;

    // Once every run converted its source: replaces the program atomically
    // when its bytes change, and gives what was done, block by block, then
    // for the file. When it fails (with the message to show, and the
    // program's line where there is one), the program is kept as it was; so
    // it is when the update is dropped without this. Either way the update
    // holds neither the program's lock nor a temporary file from then on.
    Result<std::vector<std::string>> Conclude();

private:
    static constexpr std::uint64_t NotYetTold = std::numeric_limits<std::uint64_t>::max();
    // Where a block's text lies among the bytes of all the runs' texts.
    struct Extent {
        std::uint64_t Start = NotYetTold;
        std::uint64_t End = NotYetTold;
    };
    // The program open and laid out, its update being written.
    struct Writing {
        Writing(ProgramFile opened, BlockLayout layout, PackedNames names)
            : Program(std::move(opened)), Writer(Program, std::move(layout), std::move(names))
        {
        }
        ProgramFile Program;
        UpdateWriter Writer;
    };
    struct Waiting {};

    void StartWriting(bool everyRunIsOver);
    void Place(std::size_t block, std::string_view bytes);
    void WriteNeeded();
    Extent ExtentOf(std::size_t block) const;

    // Told by the runs, in the order of all their texts.
    PackedNames names_;
    std::vector<Extent> extents_;
    std::size_t runsNamed_ = 0;
    std::uint64_t textBytes_ = 0;    // of all texts so far
    std::uint64_t runTextStart_ = 0; // where the current run's text starts among them
    std::size_t runFirstBlock_ = 0;  // the current run's first block among all

    const std::size_t runs_;
    std::future<Result<ProgramFile>> opening_;
    // Failure: the program could not be opened or the blocks laid out.
    std::variant<Waiting, std::unique_ptr<Writing>, Failure> state_;
    KeptBlocks early_;         // texts that came before the program needed them
    std::size_t arriving_ = 0; // the first block not yet arrived whole
};

} // namespace divevavavozo
