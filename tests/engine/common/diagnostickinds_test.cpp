/*
 * Checks what a kind gives its diagnostic (name, level and fix) and how a diagnostic is written as
 * a listing line, a terminal line and a JSON object. One table of expected rows drives the first
 * test through each kind. The later tests build single diagnostics for what the table does not
 * reach: colours, source places, lines of a file, control characters and the order of JSON fields.
 * The tests share only constant data, so they can run in any order.
 */
#include "engine/common/diagnostic.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>

namespace divevavavozo {
namespace {

// Every kind, its stable name and its level, written out: editors and CI
// read the names, so a row that changes one fails here.
struct KindCase {
    DiagnosticKind Kind;
    const char* Name;
    const char* Level; // as the three forms name it
};

constexpr KindCase Expected[] = {
    {DiagnosticKind::FarCall, "far-call", "warning"},
    {DiagnosticKind::CallOutside, "call-outside", "warning"},
    {DiagnosticKind::AbsoluteCall, "absolute-call", "warning"},
    {DiagnosticKind::AbsoluteJump, "absolute-jump", "warning"},
    {DiagnosticKind::CallBetween, "call-between", "warning"},
    {DiagnosticKind::JumpBetween, "jump-between", "warning"},
    {DiagnosticKind::SectionAddress, "section-address", "warning"},
    {DiagnosticKind::GlobalPointer, "global-pointer", "warning"},
    {DiagnosticKind::GpPrologue, "gp-prologue", "warning"},
    {DiagnosticKind::AddressLeft, "address-left", "warning"},
    {DiagnosticKind::Mips16, "mips16", "warning"},
    {DiagnosticKind::MicroMips, "micromips", "warning"},
    {DiagnosticKind::Fpu, "fpu", "warning"},
    {DiagnosticKind::CannotRun, "cannot-run", "warning"},
    {DiagnosticKind::Summary, "summary", "warning"},
    {DiagnosticKind::BlockName, "block-name", "warning"},
    {DiagnosticKind::LostAfterMain, "lost-after-main", "warning"},
    {DiagnosticKind::NotAtAWord, "not-at-a-word", "warning"},
    {DiagnosticKind::CodeLeftOut, "code-left-out", "note"},
    {DiagnosticKind::HelperOpens, "helper-opens", "note"},
    {DiagnosticKind::HelperLeftOut, "helper-left-out", "note"},
    {DiagnosticKind::NoBlock, "no-block", "warning"},
    {DiagnosticKind::NameOutsideFile, "name-outside-file", "warning"},
    {DiagnosticKind::NoText, "no-text", "warning"},
    {DiagnosticKind::CannotRead, "cannot-read", "error"},
    {DiagnosticKind::NotElf, "not-elf", "error"},
    {DiagnosticKind::NotElf32, "not-elf32", "error"},
    {DiagnosticKind::NotLittleEndian, "not-little-endian", "error"},
    {DiagnosticKind::NotMips, "not-mips", "error"},
    {DiagnosticKind::NotLinked, "not-linked", "error"},
    {DiagnosticKind::Damaged, "damaged", "error"},
    {DiagnosticKind::IsaLevel, "isa-level", "error"},
    {DiagnosticKind::NameBreaksLine, "name-breaks-line", "error"},
    {DiagnosticKind::FatalWarnings, "fatal-warnings", "error"},
    {DiagnosticKind::Check, "check", "error"},
    {DiagnosticKind::CannotWrite, "cannot-write", "error"},
    {DiagnosticKind::Update, "update", "note"},
    {DiagnosticKind::UpdateRefused, "update-refused", "error"},
    {DiagnosticKind::SystemRefused, "system-refused", "error"},
};
// Only the number of rows is compared here. A row repeated in place of another kind still
// compiles, and the test below fails on it when its name is inserted a second time.
static_assert(std::size(Expected) == DiagnosticKindCount, "every kind has its case");

// Gives the end of an expected line: nothing for an empty fix, otherwise the fix after a
// semicolon, so "declare it const" becomes "; declare it const".
std::string FixPart(const Diagnostic& d)
{
    return d.Fix.empty() ? std::string() : "; " + d.Fix;
}

TEST(DiagnosticKinds, EveryKindRendersInTheThreeForms)
{
    std::set<std::string> names;
    for (const auto& c : Expected) {
        SCOPED_TRACE(c.Name);
        // Only the kind and the message are given, so the level and the fix checked below have to
        // come from the kind.
        Diagnostic d{c.Kind, "TEXT"};
        d.File = "obj.elf";
        d.Function = "f";
        d.Address = Word(0x9D000004);
        d.Value = Word(0x3C039D01);
        EXPECT_EQ(KindName(c.Kind), c.Name);
        EXPECT_EQ(SeverityText(d.Level), c.Level);
        // The fix is compared with the kind's own row, not with text written out here, so
        // rewording a fix does not fail this test.
        EXPECT_EQ(d.Fix, RowOf(c.Kind).Fix);
        EXPECT_TRUE(names.insert(c.Name).second) << "a name used twice";

        // What an update did is said as it is; the rest carry their level.
        const std::string level = c.Kind == DiagnosticKind::Update ? "" : std::string(c.Level) + ": ";
        // The listing is about one object: only an error names it.
        const std::string place = std::string_view(c.Level) == "error" ? "obj.elf: " : "";
        // FarCall gives "'  warning: TEXT" and its fix, Damaged gives "'  obj.elf: error: TEXT",
        // and Update gives "'  TEXT" with neither place nor level.
        EXPECT_EQ(DiagnosticListingLine(d), "'  " + place + level + "TEXT" + FixPart(d));

        std::string terminal;
        AppendTerminalLine(terminal, d, "divevavavozo-cli");
        // Unlike the listing line, this form names the object at each level and ends with a
        // newline.
        EXPECT_EQ(terminal, "divevavavozo-cli: obj.elf: " + level + "TEXT" + FixPart(d) + "\n");

        const auto json = nlohmann::json::parse(DiagnosticJson(d));
        EXPECT_EQ(json["level"], c.Level);
        EXPECT_EQ(json["kind"], c.Name);
        EXPECT_EQ(json["file"], "obj.elf");
        EXPECT_EQ(json["function"], "f");
        // Words are written as eight hex digits in capitals without a prefix, and as JSON strings,
        // not numbers.
        EXPECT_EQ(json["address"], "9D000004");
        EXPECT_EQ(json["word"], "3C039D01");
        EXPECT_EQ(json["message"], "TEXT");
        // A missing fix is null in JSON, not an empty string, so a reader can tell it by type.
        if (d.Fix.empty())
            EXPECT_TRUE(json["fix"].is_null());
        else
            EXPECT_EQ(json["fix"], d.Fix);
    }
}

TEST(DiagnosticKinds, EveryWarningAboutCodeHasAFix)
{
    // The list is kept by hand: a new warning about code is checked only once it is added here.
    // Other warnings, such as Summary and NoText, are not asked for a fix.
    for (const auto kind : {DiagnosticKind::FarCall, DiagnosticKind::CallOutside, DiagnosticKind::AbsoluteCall,
                            DiagnosticKind::AbsoluteJump, DiagnosticKind::CallBetween, DiagnosticKind::JumpBetween,
                            DiagnosticKind::SectionAddress, DiagnosticKind::GlobalPointer, DiagnosticKind::GpPrologue,
                            DiagnosticKind::AddressLeft, DiagnosticKind::Mips16, DiagnosticKind::MicroMips,
                            DiagnosticKind::Fpu, DiagnosticKind::CannotRun, DiagnosticKind::BlockName})
        EXPECT_FALSE(RowOf(kind).Fix.empty()) << KindName(kind);
}

TEST(DiagnosticKinds, TheTerminalLineColoursAndPlacesAsACompilerDoes)
{
    // Readable marks take the place of colour sequences, so the expected text shows where each
    // colour opens. The closing sequence is not part of the palette and appears as it is.
    const Palette palette{"<e>", "<w>", "<n>", "<l>"};
    Diagnostic warning{DiagnosticKind::SectionAddress, "frames reads frames_drawn", "declare it const"};
    warning.File = "lines.elf";
    warning.SourceFile = "lines.c";
    warning.SourceLine = 10;
    std::string line;
    AppendTerminalLine(line, warning, "divevavavozo-cli", &palette);
    // Both places, the object and then the source line, open with the location colour; the message
    // and the fix stay uncoloured.
    EXPECT_EQ(line, "divevavavozo-cli: <l>lines.elf:\33[m\33[K <l>lines.c:10:\33[m\33[K <w>warning:\33[m\33[K frames "
                    "reads frames_drawn; declare it const\n");

    // A line of a file is the file's, without the program's name.
    Diagnostic refusal{DiagnosticKind::UpdateRefused, "a NUL byte, which no BASIC text holds"};
    refusal.File = "game.bas";
    refusal.Line = 12;
    // The line is appended to the string, so what the last call wrote has to go before the next
    // comparison.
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

// A name from an object may hold anything: in the line forms its controls
// are shown, so that it stays one line and commands no terminal; JSON
// escapes them itself and keeps the name as it is.
TEST(DiagnosticKinds, ControlsInANameAreShownInTheLinesAndKeptInJson)
{
    // Controls stand in both the message and the fix, since both end up in the line. An escape
    // byte comes out as the four characters \x1B, a tab as the two characters \t.
    Diagnostic warning{DiagnosticKind::SectionAddress, "f writes fr\x1B\nes", "pass it\tin"};
    warning.File = "lines.elf";
    std::string line;
    AppendTerminalLine(line, warning, "divevavavozo-cli");
    EXPECT_EQ(line, "divevavavozo-cli: lines.elf: warning: f writes fr\\x1B\\nes; pass it\\tin\n");
    EXPECT_EQ(DiagnosticListingLine(warning), "'  warning: f writes fr\\x1B\\nes; pass it\\tin");
    // Parsing undoes the JSON escapes, so equality here means that the original bytes came
    // through.
    EXPECT_EQ(nlohmann::json::parse(DiagnosticJson(warning))["message"], "f writes fr\x1B\nes");
}

TEST(DiagnosticKinds, JsonKeepsItsFieldsInOrderAndNullWhereUnknown)
{
    Diagnostic refusal{DiagnosticKind::Damaged, "the object is damaged: its section header table lies outside the file"};
    refusal.File = "bad.elf";
    // Compared as raw text, because a parsed nlohmann::json object sorts its keys and would hide
    // their order. Unknown fields are written as null, not left out.
    EXPECT_EQ(DiagnosticJson(refusal),
              R"({"level":"error","kind":"damaged","file":"bad.elf","line":null,"function":null,"address":null,)"
              R"("word":null,"message":"the object is damaged: its section header table lies outside the file",)"
              R"("fix":null})");
}

} // namespace
} // namespace divevavavozo
