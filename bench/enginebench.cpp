// Conversion speed of the engine alone: objects built in memory, a listing
// that drops its lines and a clipboard that only notes the text's size, so
// nothing but the conversion is timed.

#include "bench/syntheticobject.h"

#include "tests/support/fakes.h"
#include "engine/elf/elfscan.h"
#include "engine/mips/placementchecks.h"
#include "engine/run.h"
#include "engine/mips/blockplan.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

namespace {

using namespace divevavavozo;

class SizeClipboard final : public TextSink {
public:
    void Take(std::string_view piece) override { Size += piece.size(); }
    std::size_t Size = 0;
};

// Built once per shape; building takes longer than converting.
const std::vector<std::uint8_t>& Object(std::uint32_t textMiB, std::uint32_t functions)
{
    static std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> objects;
    auto& object = objects[{textMiB, functions}];
    if (object.empty())
        object = bench::MakeSyntheticObject({textMiB << 20, functions});
    return object;
}

void Convert(benchmark::State& state, ConversionMode mode, std::uint32_t textMiB, std::uint32_t functions)
{
    const auto& object = Object(textMiB, functions);
    testing::DroppingListing listing;
    SizeClipboard clipboard;
    testing::FixedClock clock;
    const Platform platform{listing, &clipboard, clock};
    ChosenFiles files;
    files.SourcePath = "synthetic.elf";

    std::size_t problems = 0;
    for (auto _ : state) {
        clipboard.Size = 0;
        const RunReport report = ConvertSourceBytes(object, mode, files, platform);
        problems = report.Problems.size();
    }
    const std::int64_t words = std::int64_t{textMiB} << 18;
    state.SetItemsProcessed(state.iterations() * words);
    state.SetBytesProcessed(state.iterations() * (std::int64_t{textMiB} << 20));
    state.SetComplexityN(words);
    state.counters["warnings"] = static_cast<double>(problems);
    state.counters["out_MiB"] = static_cast<double>(clipboard.Size) / (1 << 20);
}

// Both modes, with few and with many functions, on 8 MiB of .text.
void BM_Modes(benchmark::State& state)
{
    const bool merge = state.range(0) == 1;
    state.SetLabel(merge ? "merge" : "join");
    Convert(state, merge ? ConversionMode::Merge : ConversionMode::Join, 8, static_cast<std::uint32_t>(state.range(1)));
}
BENCHMARK(BM_Modes)
    ->ArgNames({"merge", "functions"})
    ->ArgsProduct({{0, 1}, {10, 5000, 50000}})
    ->Unit(benchmark::kMillisecond);

// Doubling .text should at most double the time.
void BM_TextSize(benchmark::State& state)
{
    Convert(state, ConversionMode::Join, static_cast<std::uint32_t>(state.range(0)), 5000);
}
BENCHMARK(BM_TextSize)
    ->ArgName("mib")
    ->RangeMultiplier(2)
    ->Range(4, 32)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// So should doubling the function count.
void BM_FunctionCount(benchmark::State& state)
{
    Convert(state, ConversionMode::Join, 8, static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_FunctionCount)
    ->ArgName("functions")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

// The checks of what runs where alone; a run does them beside the writing.
void BM_PlacementChecks(benchmark::State& state)
{
    const bool merge = state.range(0) == 1;
    state.SetLabel(merge ? "merge" : "join");
    const auto mode = merge ? ConversionMode::Merge : ConversionMode::Join;
    const auto& object = Object(8, static_cast<std::uint32_t>(state.range(1)));
    const ElfScan scan = ScanElf(object, "synthetic.elf");
    const BlockPlan plan = MakeBlockPlan(*scan.Result, mode, "synthetic");
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPlacement(object, *scan.Result, plan, mode));
    state.SetItemsProcessed(state.iterations() * (std::int64_t{8} << 18));
}
BENCHMARK(BM_PlacementChecks)
    ->ArgNames({"merge", "functions"})
    ->ArgsProduct({{0, 1}, {10, 5000, 50000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
