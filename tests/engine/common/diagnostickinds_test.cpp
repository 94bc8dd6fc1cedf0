#include "engine/common/diagnostic.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace divevavavozo {
namespace {

// Every kind, its stable name and its level, written out: editors and CI
// read the names, so a row that changes one fails here.
struct KindCase {
    DiagnosticKind Kind;
    const char* Name;
    Severity Level;
};

constexpr KindCase Expected[] = {
    {DiagnosticKind::FarCall, "far-call", Severity::Warning},
    {DiagnosticKind::CallOutside, "call-outside", Severity::Warning},
    {DiagnosticKind::AbsoluteCall, "absolute-call", Severity::Warning},
    {DiagnosticKind::AbsoluteJump, "absolute-jump", Severity::Warning},
    {DiagnosticKind::CallBetween, "call-between", Severity::Warning},
    {DiagnosticKind::JumpBetween, "jump-between", Severity::Warning},
    {DiagnosticKind::SectionAddress, "section-address", Severity::Warning},
    {DiagnosticKind::GlobalPointer, "global-pointer", Severity::Warning},
    {DiagnosticKind::GpPrologue, "gp-prologue", Severity::Warning},
    {DiagnosticKind::AddressLeft, "address-left", Severity::Warning},
    {DiagnosticKind::Mips16, "mips16", Severity::Warning},
    {DiagnosticKind::MicroMips, "micromips", Severity::Warning},
    {DiagnosticKind::Fpu, "fpu", Severity::Warning},
    {DiagnosticKind::CannotRun, "cannot-run", Severity::Warning},
    {DiagnosticKind::Summary, "summary", Severity::Warning},
    {DiagnosticKind::BlockName, "block-name", Severity::Warning},
    {DiagnosticKind::LostAfterMain, "lost-after-main", Severity::Warning},
    {DiagnosticKind::NotAtAWord, "not-at-a-word", Severity::Warning},
    {DiagnosticKind::CodeLeftOut, "code-left-out", Severity::Note},
    {DiagnosticKind::HelperOpens, "helper-opens", Severity::Note},
    {DiagnosticKind::HelperLeftOut, "helper-left-out", Severity::Note},
    {DiagnosticKind::NoBlock, "no-block", Severity::Warning},
    {DiagnosticKind::NameOutsideFile, "name-outside-file", Severity::Warning},
    {DiagnosticKind::NoText, "no-text", Severity::Warning},
    {DiagnosticKind::CannotRead, "cannot-read", Severity::Error},
    {DiagnosticKind::NotElf, "not-elf", Severity::Error},
    {DiagnosticKind::NotElf32, "not-elf32", Severity::Error},
    {DiagnosticKind::NotLittleEndian, "not-little-endian", Severity::Error},
    {DiagnosticKind::NotMips, "not-mips", Severity::Error},
    {DiagnosticKind::NotLinked, "not-linked", Severity::Error},
    {DiagnosticKind::Damaged, "damaged", Severity::Error},
    {DiagnosticKind::IsaLevel, "isa-level", Severity::Error},
    {DiagnosticKind::NameBreaksLine, "name-breaks-line", Severity::Error},
    {DiagnosticKind::FatalWarnings, "fatal-warnings", Severity::Error},
    {DiagnosticKind::Check, "check", Severity::Error},
    {DiagnosticKind::CannotWrite, "cannot-write", Severity::Error},
    {DiagnosticKind::Update, "update", Severity::Note},
    {DiagnosticKind::UpdateRefused, "update-refused", Severity::Error},
    {DiagnosticKind::SystemRefused, "system-refused", Severity::Error},
};
static_assert(std::size(Expected) == DiagnosticKindCount, "every kind has its case");

std::string FixPart(const Diagnostic& d)
{
    return d.Fix.empty() ? std::string() : "; " + d.Fix;
}

TEST(DiagnosticKinds, EveryKindRendersInTheThreeForms)
{
    std::set<std::string> names;
    for (const auto& c : Expected) {
        SCOPED_TRACE(c.Name);
        Diagnostic d{c.Kind, "TEXT"};
        d.File = "obj.elf";
        d.Function = "f";
        d.Address = Word(0x9D000004);
        d.Value = Word(0x3C039D01);
        EXPECT_EQ(KindName(c.Kind), c.Name);
        EXPECT_EQ(d.Level, c.Level);
        EXPECT_EQ(d.Fix, RowOf(c.Kind).Fix);
        EXPECT_TRUE(names.insert(c.Name).second) << "a name used twice";

        // What an update did is said as it is; the rest carry their level.
        const std::string level = c.Kind == DiagnosticKind::Update ? "" : SeverityText(c.Level) + ": ";
        // The listing is about one object: only an error names it.
        const std::string place = c.Level == Severity::Error ? "obj.elf: " : "";
        EXPECT_EQ(DiagnosticListingLine(d), "'  " + place + level + "TEXT" + FixPart(d));

        std::string terminal;
        AppendTerminalLine(terminal, d, "divevavavozo-cli");
        EXPECT_EQ(terminal, "divevavavozo-cli: obj.elf: " + level + "TEXT" + FixPart(d) + "\n");

        const auto json = nlohmann::json::parse(DiagnosticJson(d));
        EXPECT_EQ(json["level"], SeverityText(c.Level));
        EXPECT_EQ(json["kind"], c.Name);
        EXPECT_EQ(json["file"], "obj.elf");
        EXPECT_EQ(json["function"], "f");
        EXPECT_EQ(json["address"], "9D000004");
        EXPECT_EQ(json["word"], "3C039D01");
        EXPECT_EQ(json["message"], "TEXT");
        if (d.Fix.empty())
            EXPECT_TRUE(json["fix"].is_null());
        else
            EXPECT_EQ(json["fix"], d.Fix);
    }
}

TEST(DiagnosticKinds, EveryWarningAboutCodeHasAFix)
{
    for (const auto kind : {DiagnosticKind::FarCall, DiagnosticKind::CallOutside, DiagnosticKind::AbsoluteCall,
                            DiagnosticKind::AbsoluteJump, DiagnosticKind::CallBetween, DiagnosticKind::JumpBetween,
                            DiagnosticKind::SectionAddress, DiagnosticKind::GlobalPointer, DiagnosticKind::GpPrologue,
                            DiagnosticKind::AddressLeft, DiagnosticKind::Mips16, DiagnosticKind::MicroMips,
                            DiagnosticKind::Fpu, DiagnosticKind::CannotRun, DiagnosticKind::BlockName})
        EXPECT_FALSE(RowOf(kind).Fix.empty()) << KindName(kind);
}

TEST(DiagnosticKinds, TheTerminalLineColoursAndPlacesAsACompilerDoes)
{
    const Palette palette{"<e>", "<w>", "<n>", "<l>"};
    Diagnostic warning{DiagnosticKind::SectionAddress, "frames reads frames_drawn", "declare it const"};
    warning.File = "lines.elf";
    warning.SourceFile = "lines.c";
    warning.SourceLine = 10;
    std::string line;
    AppendTerminalLine(line, warning, "divevavavozo-cli", &palette);
    EXPECT_EQ(line, "divevavavozo-cli: <l>lines.elf:\33[m\33[K <l>lines.c:10:\33[m\33[K <w>warning:\33[m\33[K frames "
                    "reads frames_drawn; declare it const\n");

    // A line of a file is the file's, without the program's name.
    Diagnostic refusal{DiagnosticKind::UpdateRefused, "a NUL byte, which no BASIC text holds"};
    refusal.File = "game.bas";
    refusal.Line = 12;
    line.clear();
    AppendTerminalLine(line, refusal, "divevavavozo-cli");
    EXPECT_EQ(line, "game.bas:12: error: a NUL byte, which no BASIC text holds\n");
    EXPECT_EQ(DiagnosticListingLine(refusal), "'  game.bas:12: error: a NUL byte, which no BASIC text holds");

    // Without a file the program alone names it.
    Diagnostic step{DiagnosticKind::Update, "updated game.bas"};
    line.clear();
    AppendTerminalLine(line, step, "divevavavozo-cli");
    EXPECT_EQ(line, "divevavavozo-cli: updated game.bas\n");
}

TEST(DiagnosticKinds, JsonKeepsItsFieldsInOrderAndNullWhereUnknown)
{
    Diagnostic refusal{DiagnosticKind::Damaged, "the object is damaged: its section header table lies outside the file"};
    refusal.File = "bad.elf";
    EXPECT_EQ(DiagnosticJson(refusal),
              R"({"level":"error","kind":"damaged","file":"bad.elf","line":null,"function":null,"address":null,)"
              R"("word":null,"message":"the object is damaged: its section header table lies outside the file",)"
              R"("fix":null})");
}

} // namespace
} // namespace divevavavozo
