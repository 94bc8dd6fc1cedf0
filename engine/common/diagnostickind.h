#pragma once

// Every kind of diagnostic the tool gives, with its stable name (what
// editors and CI read), its level and its fix: one table, so that a new
// kind is added in one place and cannot lack a row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace divevavavozo {

// A note changes nothing at run time and is never made fatal; a warning
// means code that may not run where it is loaded; an error means the run
// could not deliver.
enum class Severity : std::uint8_t { Note, Warning, Error };

enum class DiagnosticKind : std::uint8_t {
    // A word of a block that will not do where the block is loaded.
    FarCall,
    CallOutside,
    AbsoluteCall,
    AbsoluteJump,
    CallBetween,
    JumpBetween,
    SectionAddress,
    GlobalPointer,
    GpPrologue,
    AddressLeft,
    Mips16,
    MicroMips,
    Fpu,
    // The verdicts.
    CannotRun,
    Summary,
    BlockName,
    // The block plan.
    LostAfterMain,
    NotAtAWord,
    CodeLeftOut,
    HelperOpens,
    HelperLeftOut,
    NoBlock,
    // The object, and its refusals.
    NameOutsideFile,
    NoText,
    CannotRead,
    NotElf,
    NotElf32,
    NotLittleEndian,
    NotMips,
    NotLinked,
    Damaged,
    IsaLevel,
    NameBreaksLine,
    // The run and its delivery.
    FatalWarnings,
    Check,
    CannotWrite,
    // The update of a BASIC program.
    Update,
    UpdateRefused,
    // The system refused the run what it needs: memory, a thread.
    SystemRefused,
};

inline constexpr std::size_t DiagnosticKindCount = static_cast<std::size_t>(DiagnosticKind::SystemRefused) + 1;

struct KindRow {
    DiagnosticKind Kind;
    std::string_view Name; // stable: editors and CI read it
    Severity Level;
    // What to do, where one sentence serves the whole kind; a kind whose fix
    // depends on the case (a fix family) gives the most common one here and
    // the others where it is made. Empty: nothing to do.
    std::string_view Fix;
};

// The fixes that several kinds, or several cases of one, share.
inline constexpr std::string_view FixStripped = "do not strip the object's local symbols, or convert with Merge";
inline constexpr std::string_view FixVariable = "keep the value in a local variable, or pass it in from BASIC by reference";
inline constexpr std::string_view FixPassData = "pass the data in from BASIC through an argument";

inline constexpr std::array<KindRow, DiagnosticKindCount> DiagnosticKinds{{
    {DiagnosticKind::FarCall, "far-call", Severity::Warning, "keep the callee within 128 KiB of the call, or split the object"},
    {DiagnosticKind::CallOutside, "call-outside", Severity::Warning, "link every function into .text"},
    {DiagnosticKind::AbsoluteCall, "absolute-call", Severity::Warning,
     "link .text at 0x9D000000 (-Wl,-Ttext=0x9D000000), or split the object"},
    {DiagnosticKind::AbsoluteJump, "absolute-jump", Severity::Warning, "split the object"},
    {DiagnosticKind::CallBetween, "call-between", Severity::Warning,
     "do not strip the object's local symbols, split the object, or convert with Merge"},
    {DiagnosticKind::JumpBetween, "jump-between", Severity::Warning,
     "do not strip the object's local symbols, split the object, or convert with Merge"},
    {DiagnosticKind::SectionAddress, "section-address", Severity::Warning, FixPassData},
    {DiagnosticKind::GlobalPointer, "global-pointer", Severity::Warning,
     "build with -G0, so that small global and static variables are not reached through $gp"},
    {DiagnosticKind::GpPrologue, "gp-prologue", Severity::Warning, "build with -mno-abicalls -fno-pic"},
    {DiagnosticKind::AddressLeft, "address-left", Severity::Warning, FixPassData},
    {DiagnosticKind::Mips16, "mips16", Severity::Warning,
     "build it as MIPS32 code: without -mips16, or mark the function __attribute__((nomips16))"},
    {DiagnosticKind::MicroMips, "micromips", Severity::Warning,
     "build it as MIPS32 code: without -mmicromips, or mark the function __attribute__((nomicromips))"},
    {DiagnosticKind::Fpu, "fpu", Severity::Warning,
     "build with -msoft-float and link a soft-float libgcc (Debian's is built for hard float), or give --fpu when "
     "the part has a floating-point unit"},
    {DiagnosticKind::CannotRun, "cannot-run", Severity::Warning,
     "make the function it calls run where it is loaded first (see its warnings)"},
    {DiagnosticKind::Summary, "summary", Severity::Warning, {}},
    {DiagnosticKind::BlockName, "block-name", Severity::Warning, "rename the function"},
    {DiagnosticKind::LostAfterMain, "lost-after-main", Severity::Warning, FixStripped},
    {DiagnosticKind::NotAtAWord, "not-at-a-word", Severity::Warning, {}},
    {DiagnosticKind::CodeLeftOut, "code-left-out", Severity::Note, {}},
    {DiagnosticKind::HelperOpens, "helper-opens", Severity::Note, {}},
    {DiagnosticKind::HelperLeftOut, "helper-left-out", Severity::Note, {}},
    {DiagnosticKind::NoBlock, "no-block", Severity::Warning, {}},
    {DiagnosticKind::NameOutsideFile, "name-outside-file", Severity::Warning, {}},
    {DiagnosticKind::NoText, "no-text", Severity::Warning, {}},
    {DiagnosticKind::CannotRead, "cannot-read", Severity::Error, {}},
    {DiagnosticKind::NotElf, "not-elf", Severity::Error, {}},
    {DiagnosticKind::NotElf32, "not-elf32", Severity::Error, {}},
    {DiagnosticKind::NotLittleEndian, "not-little-endian", Severity::Error, {}},
    {DiagnosticKind::NotMips, "not-mips", Severity::Error, "build it with a MIPS compiler, such as mipsel-linux-gnu-gcc"},
    {DiagnosticKind::NotLinked, "not-linked", Severity::Error,
     "link it, for example with mipsel-linux-gnu-gcc -nostdlib -static -Wl,-q -Wl,-Ttext=0x9D000000 -Wl,-e,main -o "
     "prog.elf prog.o -lgcc"},
    {DiagnosticKind::Damaged, "damaged", Severity::Error, {}},
    {DiagnosticKind::IsaLevel, "isa-level", Severity::Error, "build with -march=mips32r2"},
    {DiagnosticKind::NameBreaksLine, "name-breaks-line", Severity::Error, {}},
    {DiagnosticKind::FatalWarnings, "fatal-warnings", Severity::Error, {}},
    {DiagnosticKind::Check, "check", Severity::Error, {}},
    {DiagnosticKind::CannotWrite, "cannot-write", Severity::Error, {}},
    {DiagnosticKind::Update, "update", Severity::Note, {}},
    {DiagnosticKind::UpdateRefused, "update-refused", Severity::Error, {}},
    {DiagnosticKind::SystemRefused, "system-refused", Severity::Error, {}},
}};

// Each row in its kind's place: a row left out or out of order does not build.
constexpr bool RowsInPlace()
{
    for (std::size_t i = 0; i < DiagnosticKinds.size(); ++i) {
        if (static_cast<std::size_t>(DiagnosticKinds[i].Kind) != i || DiagnosticKinds[i].Name.empty())
            return false;
    }
    return true;
}
static_assert(RowsInPlace(), "DiagnosticKinds needs one row for each DiagnosticKind, in its order");

constexpr const KindRow& RowOf(DiagnosticKind kind)
{
    return DiagnosticKinds[static_cast<std::size_t>(kind)];
}

} // namespace divevavavozo
