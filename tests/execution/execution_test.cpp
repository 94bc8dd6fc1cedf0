// The converted text, run as the BASIC interpreter runs it: each fixture
// object goes through the command line, the loader places the blocks far
// from their link address and from each other under qemu-mipsel and calls
// each function, and each function either gives the results of the same C
// compiled for this machine, or a warning of the conversion names it; one
// that gives them is named by none. The raw .text words, run the same way,
// must fail wherever a function jumps; an object's constant data, converted
// without the relocations that let it travel, fails in every function that
// reads it.

#include "tests/support/shellcommand.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using divevavavozo::testing::CommandResult;
using divevavavozo::testing::Quoted;
using divevavavozo::testing::TempFolder;

const std::string Fixtures = EXECUTION_FIXTURES;
const std::string BlockName = "prog"; // of the Merge block and of the raw block

// A line of a fixture's .cases file: a function and its arguments.
struct Call {
    std::string Function;
    std::vector<std::string> Arguments;
};

std::vector<Call> ReadCalls(const std::string& fixture)
{
    std::ifstream in(Fixtures + "/" + fixture + ".cases");
    std::vector<Call> calls;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Call call;
        words >> call.Function;
        for (std::string argument; words >> argument;)
            call.Arguments.push_back(argument);
        calls.push_back(call);
    }
    return calls;
}

// What the loader's listing says of an entry.
struct Entry {
    bool BranchesOut = false;  // a relative branch of its block lands outside the block
    bool AbsoluteJump = false; // a J or JAL word lies in its function's words
};

// The arguments as the loader and the host program take them, after the function.
std::string ArgumentWords(const Call& call)
{
    std::string words;
    for (const auto& argument : call.Arguments)
        words += " " + Quoted(argument);
    return words;
}

std::string Describe(const Call& call)
{
    std::string text = call.Function + "(";
    for (const auto& argument : call.Arguments)
        text += (&argument == &call.Arguments.front() ? "" : ", ") + argument;
    return text + ")";
}

// The printed result of a call that returned, else the loader's message.
std::string Outcome(const CommandResult& loaded) { return loaded.Status == 0 ? loaded.Out : loaded.Err; }

class Execution : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [tool, what] : {std::pair{std::string(EXECUTION_QEMU), "qemu-mipsel (package qemu-user)"},
                                          std::pair{std::string(EXECUTION_LOADER),
                                                    "the loader (package gcc-mipsel-linux-gnu)"}})
            ASSERT_TRUE(std::filesystem::is_regular_file(tool))
                << what << " is missing: scripts/install-deps.sh test installs it";
    }

    CommandResult Run(const std::string& command, const std::string& out = {})
    {
        return divevavavozo::testing::RunCommand(command, out.empty() ? folder / "stdout" : out, folder / "stderr");
    }

    std::string Object(const std::string& fixture, const std::string& level) const
    {
        return Fixtures + "/" + fixture + "-" + level + ".elf";
    }

    std::map<std::string, Entry> ListEntries(const std::string& bas)
    {
        const auto listing = Run(Loader() + " " + Quoted(bas));
        EXPECT_EQ(listing.Status, 0) << listing.Err;
        std::map<std::string, Entry> entries;
        std::istringstream lines(listing.Out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            Entry& entry = entries[name];
            for (std::string flag; words >> flag;) {
                entry.BranchesOut |= flag == "branches-out";
                entry.AbsoluteJump |= flag == "absolute-jump";
            }
        }
        return entries;
    }

    CommandResult Load(const std::string& bas, const std::string& entry, const Call& call)
    {
        return Run(Loader() + " " + Quoted(bas) + " " + Quoted(entry) + ArgumentWords(call));
    }

    CommandResult Host(const std::string& fixture, const Call& call)
    {
        const std::string library = std::string(EXECUTION_HOST_LIBRARIES) + "/" + fixture + ".so";
        const auto result =
            Run(Quoted(EXECUTION_HOST) + " " + Quoted(library) + " " + Quoted(call.Function) + ArgumentWords(call));
        EXPECT_EQ(result.Status, 0) << "host " << Describe(call) << ": " << result.Err;
        return result;
    }

    static std::string Loader() { return Quoted(EXECUTION_QEMU) + " " + Quoted(EXECUTION_LOADER); }

    TempFolder folder;
};

struct Build {
    const char* Object; // NAME-LEVEL.elf
    const char* Source; // its NAME.c, NAME.cases and host library
    const char* Level;
    // A function that calls a static helper lying just before it, after main
    // or first in .text: its Join block holds the helper, so it runs there.
    const char* HelperCaller;
    // Every function reads constant data or takes a function's address:
    // built with -Wl,-q, so that they travel with the blocks.
    bool CarriesData = false;
    // Every function runs where its block is loaded, in both modes.
    bool AllRun = false;
};

// Where the compiler put each helper: chain's mix comes first in .text at
// -O0 and -O1 (before forward at -O0, so in forward's block; before later at
// -O1) and right after main at -O2 and -Os, where main goes to the front;
// recursion's halve follows main, except at -O1, where it comes before main.
const Build PureBuilds[] = {
    {"chain", "chain", "O0", nullptr},       {"chain", "chain", "O1", "later"},
    {"chain", "chain", "O2", "later"},       {"chain", "chain", "Os", "later"},
    {"recursion", "recursion", "O0", "collatz"}, {"recursion", "recursion", "O1", nullptr},
    {"recursion", "recursion", "O2", "collatz"}, {"recursion", "recursion", "Os", "collatz"},
};

// Constant data that travels with the blocks (-Wl,-q).
std::vector<Build> DataBuilds()
{
    std::vector<Build> builds;
    for (const char* level : {"O0", "O1", "O2", "Os"})
        builds.push_back({"consts", "consts", level, nullptr, true});
    return builds;
}

// A library whose every block runs alone, with what it calls and reads, and
// tables of addresses built with GCC's defaults for a switch (-Wl,-q).
std::vector<Build> LibraryBuilds()
{
    std::vector<Build> builds;
    for (const char* level : {"O0", "O1", "O2", "Os"}) {
        builds.push_back({"library", "library", level, nullptr, true, true});
        builds.push_back({"addresses", "addresses", level, nullptr, true, true});
    }
    return builds;
}

// Besides those, code that cannot run where it is loaded: tables and
// strings (once with .rodata at 9D008100, where a LUI of 9D01 reaches it),
// and a Join object with over a hundred calls between blocks.
std::vector<Build> AllBuilds()
{
    std::vector<Build> builds(std::begin(PureBuilds), std::end(PureBuilds));
    for (const char* level : {"O0", "O1", "O2", "Os"}) {
        builds.push_back({"tables", "tables", level, nullptr});
        builds.push_back({"tables-far", "tables", level, nullptr});
        builds.push_back({"manycalls", "manycalls", level, nullptr});
    }
    for (const auto& more : {DataBuilds(), LibraryBuilds()})
        builds.insert(builds.end(), more.begin(), more.end());
    return builds;
}

std::string BuildName(const Build& build)
{
    std::string name = std::string(build.Object) + "_" + build.Level;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void PrintTo(const Build& build, std::ostream* out) { *out << BuildName(build); }

// The functions that the warnings of a conversion name, from its JSON
// diagnostics: each word's function, and those of the closing line.
std::set<std::string> NamedByWarnings(const std::string& json)
{
    std::set<std::string> named;
    const auto diagnostics = nlohmann::json::parse(json, nullptr, false);
    EXPECT_TRUE(diagnostics.is_array()) << json;
    if (!diagnostics.is_array())
        return named;
    for (const auto& diagnostic : diagnostics) {
        if (diagnostic.value("level", "") != "warning")
            continue;
        if (diagnostic["function"].is_string())
            named.insert(diagnostic["function"].get<std::string>());
        if (diagnostic.contains("functions"))
            for (const auto& function : diagnostic["functions"])
                named.insert(function.get<std::string>());
    }
    return named;
}

// ---- the converted text -------------------------------------------------

struct ConvertedCase {
    Build Object;
    const char* Mode;
};

void PrintTo(const ConvertedCase& c, std::ostream* out) { *out << BuildName(c.Object) << " " << c.Mode; }

class ConvertedText : public Execution, public ::testing::WithParamInterface<ConvertedCase> {};

// Merge runs every function that needs nothing outside the block. Join
// runs a function only where its block holds every call it makes: the
// blocks are loaded apart, so a call into another block cannot arrive. Each
// function that does not run is named by a warning; one that runs by none.
TEST_P(ConvertedText, RunsOrIsNamedByAWarning)
{
    const auto [build, mode] = GetParam();
    const bool join = std::string(mode) == "join";
    const std::string bas = folder / "prog.bas";
    const auto conversion = Run(Quoted(DIVEVAVAVOZO_CLI) + " --diagnostics-format=json -m " + mode + " -n " +
                                BlockName + " -o " + Quoted(bas) + " " +
                                Quoted(Object(build.Object, build.Level)));
    ASSERT_EQ(conversion.Status, 0) << conversion.Err;
    const std::set<std::string> named = NamedByWarnings(conversion.Err);
    const auto entries = ListEntries(bas);
    const auto calls = ReadCalls(build.Source);
    if (join && build.HelperCaller) {
        const auto caller = entries.find(build.HelperCaller);
        ASSERT_NE(caller, entries.end()) << build.HelperCaller;
        EXPECT_FALSE(caller->second.BranchesOut) << build.HelperCaller << "'s block lacks the helper it calls";
    }

    for (const auto& [name, entry] : entries) {
        const std::string function = join ? name : name.substr(name.find(':') + 1);
        if (function == "main" || (!join && name == BlockName))
            continue;
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.Function == function; }))
            << function << " has no line in " << build.Source << ".cases";
        // Carried data follows the last function's code, and the loader
        // cannot tell its words from a J's.
        if (!build.CarriesData) {
            EXPECT_FALSE(entry.AbsoluteJump) << function << " keeps a J or JAL word, which goes to the link address";
        }
    }

    std::map<std::string, std::string> wrong; // by function: a call that did not give the host's result
    std::set<std::string> called;
    for (const auto& call : calls) {
        const std::string name = join ? call.Function : BlockName + ":" + call.Function;
        if (entries.find(name) == entries.end()) {
            ADD_FAILURE() << call.Function << " has no " << (join ? "block" : "mark") << " in the text";
            continue;
        }
        called.insert(call.Function);
        const std::string got = Outcome(Load(bas, name, call));
        const std::string expected = Host(build.Source, call).Out;
        if (got != expected && !wrong.count(call.Function))
            wrong[call.Function] = Describe(call) + " gave " + got + " instead of " + expected;
    }
    int ran = 0;
    for (const auto& function : called) {
        const auto failed = wrong.find(function);
        if (failed != wrong.end()) {
            EXPECT_TRUE(named.count(function)) << function << " does not run where it is loaded ("
                                               << failed->second << "), yet no warning names it:\n"
                                               << conversion.Err;
        } else {
            ran++;
            EXPECT_FALSE(named.count(function)) << function << " runs where it is loaded, yet a warning names it:\n"
                                                << conversion.Err;
        }
    }
    if (!join) {
        EXPECT_GT(ran, 0);
    }
    if (build.AllRun) {
        EXPECT_EQ(ran, static_cast<int>(called.size())) << conversion.Err;
    }
    // A Join block carries what it calls: no call or jump is left between blocks.
    EXPECT_EQ(conversion.Err.find("\"kind\":\"call-between\""), std::string::npos) << conversion.Err;
    EXPECT_EQ(conversion.Err.find("\"kind\":\"jump-between\""), std::string::npos) << conversion.Err;
}

// The library's block that reads only the small table carries it alone,
// and the one that divides carries libgcc's division.
TEST_F(Execution, AJoinBlockCarriesOnlyWhatItReaches)
{
    for (const char* level : {"O0", "O1", "O2", "Os"}) {
        const auto listing = Run(Quoted(DIVEVAVAVOZO_CLI) + " -l -o " + Quoted(folder / "lib.bas") + " " +
                                 Quoted(Object("library", level)));
        ASSERT_EQ(listing.Status, 0) << listing.Err;
        const std::string& lines = listing.Err;
        const auto small = lines.find("'  small_at grew by ");
        ASSERT_NE(small, std::string::npos) << lines;
        const std::string smallLine = lines.substr(small, lines.find('\n', small) - small);
        EXPECT_NE(smallLine.find("carries small_table (2 words)"), std::string::npos) << smallLine;
        EXPECT_EQ(smallLine.find("large_table"), std::string::npos) << smallLine;
        EXPECT_NE(lines.find("'  fixed_div grew by 298 words: carries __divdi3 (298 words)"), std::string::npos)
            << lines;
    }
}

std::vector<ConvertedCase> ConvertedCases()
{
    std::vector<ConvertedCase> cases;
    for (const auto& build : AllBuilds())
        for (const char* mode : {"join", "merge"})
            cases.push_back({build, mode});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Objects, ConvertedText, ::testing::ValuesIn(ConvertedCases()), [](const auto& info) {
    return BuildName(info.param.Object) + "_" + info.param.Mode;
});

// ---- the raw words --------------------------------------------------------

class RawWords : public Execution, public ::testing::WithParamInterface<Build> {};

// The same harness on the .text words as the compiler left them: a function
// with a J or JAL word gives a wrong result or stops on at least one of its
// calls, and one without runs as on the host, so the harness tells the two
// apart.
TEST_P(RawWords, FailExactlyWhereAFunctionJumps)
{
    const auto build = GetParam();
    const std::string bas = folder / "raw.bas";
    const auto made = Run("CROSS=" + Quoted(EXECUTION_CROSS) + " " + Quoted(EXECUTION_RAW_BLOCK) + " " +
                              Quoted(Object(build.Object, build.Level)) + " " + BlockName,
                          bas);
    ASSERT_EQ(made.Status, 0) << made.Err;
    const auto entries = ListEntries(bas);

    std::map<std::string, bool> allRight; // by function: every call gave the host's result
    for (const auto& call : ReadCalls(build.Source)) {
        const auto entry = BlockName + ":" + call.Function;
        ASSERT_TRUE(entries.count(entry)) << entry;
        const bool right = Outcome(Load(bas, entry, call)) == Host(build.Source, call).Out;
        allRight.try_emplace(call.Function, true).first->second &= right;
    }
    int jumping = 0;
    for (const auto& [function, right] : allRight) {
        const bool jumps = entries.at(BlockName + ":" + function).AbsoluteJump;
        jumping += jumps;
        EXPECT_EQ(right, !jumps) << function << (jumps ? " jumps, yet ran right" : " does not jump, yet failed");
    }
    EXPECT_GT(jumping, 0);
}

// Only the objects whose functions need no data: the others fail raw for
// that reason too.
INSTANTIATE_TEST_SUITE_P(Objects, RawWords, ::testing::ValuesIn(PureBuilds),
                         [](const auto& info) { return BuildName(info.param); });

// ---- constant data without its relocations -------------------------------

class WithoutRelocations : public Execution, public ::testing::WithParamInterface<Build> {};

// The same object stripped of what -Wl,-q kept converts as before data
// travelled: a function that builds the link address of its data (or of a
// function), which is not where the block is, fails on one of its calls,
// and one that builds none runs as on the host.
TEST_P(WithoutRelocations, FailExactlyWhereAFunctionBuildsAnAddress)
{
    const auto build = GetParam();
    const std::string stripped = folder / "stripped.elf";
    const std::string bas = folder / "prog.bas";
    const auto strip = Run(Quoted(std::string(EXECUTION_CROSS) + "objcopy") + " --remove-section=.rel.text " +
                           Quoted(Object(build.Object, build.Level)) + " " + Quoted(stripped));
    ASSERT_EQ(strip.Status, 0) << strip.Err;
    const auto conversion =
        Run(Quoted(DIVEVAVAVOZO_CLI) + " -m merge -n " + BlockName + " -o " + Quoted(bas) + " " + Quoted(stripped));
    ASSERT_EQ(conversion.Status, 0) << conversion.Err;
    // Which functions build an address, the relocations say: in Join each
    // such function's block grows, or a warning says why it cannot.
    const auto withRelocations = Run(Quoted(DIVEVAVAVOZO_CLI) + " -l -m join -o " + Quoted(folder / "join.bas") + " " +
                                     Quoted(Object(build.Object, build.Level)));
    ASSERT_EQ(withRelocations.Status, 0) << withRelocations.Err;
    const auto buildsAnAddress = [&](const std::string& function) {
        const std::string& listing = withRelocations.Err;
        return listing.find("'  " + function + " grew by ") != std::string::npos ||
               listing.find("warning: " + function + " builds an address") != std::string::npos;
    };

    std::map<std::string, bool> allRight; // by function
    for (const auto& call : ReadCalls(build.Source)) {
        const bool right = Outcome(Load(bas, BlockName + ":" + call.Function, call)) == Host(build.Source, call).Out;
        allRight.try_emplace(call.Function, true).first->second &= right;
    }
    int building = 0;
    for (const auto& [function, right] : allRight) {
        const bool builds = buildsAnAddress(function);
        building += builds;
        EXPECT_EQ(right, !builds) << function << (builds ? " builds an address, yet ran right" : " failed");
    }
    EXPECT_GT(building, 0);
    EXPECT_NE(conversion.Err.find("link with -Wl,-q"), std::string::npos) << conversion.Err;
}

INSTANTIATE_TEST_SUITE_P(Objects, WithoutRelocations, ::testing::ValuesIn(DataBuilds()),
                         [](const auto& info) { return BuildName(info.param); });

} // namespace
