#include "engine/mips/stubplan.h"

#include "engine/common/shares.h"
#include "engine/elf/elfformat.h"
#include "engine/mips/datastretch.h"
#include "engine/mips/encoding.h"
#include "engine/mips/instructionuse.h"
#include "engine/mips/tableloads.h"
#include "engine/mips/opcodes.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace divevavavozo {

namespace {

using mips::Branch;
using mips::Nop;
using mips::Ra;
// Below this a block's words are not worth a thread to look through.
constexpr std::size_t WordsWorthAThread = std::size_t{1} << 16;
constexpr std::uint32_t AtRegister = mips::At; // where a stub keeps $ra
constexpr std::uint32_t SaveRa = mips::AdduWord(mips::At, mips::Ra, mips::Zero);
constexpr std::uint32_t BalOverSlot = mips::Bal | 1; // bal to the word after its delay slot
constexpr std::uint32_t RestoreRa = mips::AdduWord(mips::Ra, mips::At, mips::Zero);
// The stub's BAL lands on its fourth word.
constexpr std::size_t LandingWord = 3;
// Past this a block's start, only word-aligned where it is loaded, keeps
// nothing of a section's alignment that padding could give.
constexpr std::uint32_t MaxAlignment = 4096;
// A relative branch reaches this many words forward: a stub beyond it is
// out of the code's reach.
constexpr std::size_t BranchReach = 32767;
// Below this many a block's %hi relocations are not worth a thread to look at.
constexpr std::size_t HighsWorthAThread = 256;

// Where the address a LUI builds goes now: into a carried section or into
// the block's code, at CodeAt bytes from its start.
struct Destination {
    std::uint32_t Section = NoSection; // NoSection: the block's code
    std::uint32_t LinkAddress = 0;     // of the code's place, or of the data meant
    std::uint32_t CodeAt = 0;
    DataStretch Data = {};
    // A table of addresses: the loads of its entries, which get stubs too.
    std::vector<std::size_t> Loads = {};
};

// A stretch of a section copied after the code, at CopyAt bytes from the
// block's start, or why not.
struct CopiedStretch {
    DataStretch Stretch;
    std::optional<std::uint32_t> CopyAt;
    std::string Why;
};

// A LUI whose address a stub builds.
struct BuiltAddress {
    std::size_t Lui = 0; // block word
    Destination To;
    std::size_t Note = 0; // in the plan's notes
};

// A word the stub runs after the first address: one of the code's, a NOP,
// or the next LUI, whose address it builds too.
struct MovedWord {
    enum class Kind { Code, Nop, NextAddress } What = Kind::Code;
    std::size_t Word = 0;
};

// The words around a LUI that its stub takes over, in the original order.
struct Site {
    std::vector<BuiltAddress> Builds; // the LUI's own first
    std::size_t Replaced = 0;         // the word that becomes the branch to the stub
    std::vector<std::size_t> Cleared; // words the stub runs instead, left as NOPs
    std::vector<MovedWord> Moved;
    std::size_t Back = 0; // where the stub returns to
    // The LUI fills the delay slot of the branch at Replaced, which reads the
    // LUI's register: the stub runs the branch on the old value and builds
    // the address on both of its paths.
    bool BothPaths = false;
    // The word at Replaced loads an entry of a table of addresses, whose LUI
    // has note Table: the stub adds where the block runs, less where it was
    // linked, to what it loads.
    bool Entry = false;
    std::size_t Table = 0;
    std::size_t Load = 0; // the LW

    static Site Around(std::size_t replaced, std::vector<std::size_t> cleared, std::vector<MovedWord> moved,
                       std::size_t back)
    {
        Site site;
        site.Replaced = replaced;
        site.Cleared = std::move(cleared);
        site.Moved = std::move(moved);
        site.Back = back;
        return site;
    }
};

// What the look at a run of the %hi relocations finds: a note for each, in
// their order, and the sites of those that may travel, which name their
// notes by place in Luis.
struct SitesFound {
    std::vector<LuiNote> Luis;
    std::vector<Site> Sites;
    // The function last looked through for $1, and whether it uses it: a
    // run's LUIs come in word order, so most ask about the one before's.
    std::optional<std::pair<std::size_t, bool>> UsesAt;
};

MovedWord Code(std::size_t word)
{
    return {MovedWord::Kind::Code, word};
}

constexpr MovedWord NopWord{MovedWord::Kind::Nop, 0};

// The bytes of the stretch, from its first word, that the object holds.
std::size_t BytesToCopy(const ObjectSection& section, DataStretch stretch)
{
    const std::size_t offset = (stretch.Start & ~3u) - section.Address;
    if (offset >= section.Bytes.size())
        return 0;
    return std::min<std::size_t>(stretch.End - (stretch.Start & ~3u), section.Bytes.size() - offset);
}

class Planner {
public:
    Planner(const BlockSite& block, std::span<const TextRelocation> relocations, const TextRelocations& object,
            std::span<const std::uint64_t> functionStarts, std::size_t wordsAllowed)
        : block_(block), relocations_(relocations), object_(object), functionStarts_(functionStarts),
          wordsAllowed_(wordsAllowed)
    {
    }

    StubPlan Plan();

private:
    std::optional<Destination> DestinationOf(const TextRelocation& relocation, LuiNote& note);
    std::vector<std::vector<Site>> FindSites();
    std::vector<std::size_t> CutsBetweenSites(std::size_t shares) const;
    void FindSites(std::size_t firstHigh, std::size_t endHigh, SitesFound& found);
    std::optional<Site> SiteOf(std::size_t lui, LuiNote& note, SitesFound& found);
    std::optional<Site> BesideNextLui(std::size_t lui, std::uint32_t reg, LuiNote& note, SitesFound& found);
    std::optional<Site> SiteOfEntryLoad(std::size_t load, std::string& why, SitesFound& found);
    std::optional<std::string> TableCannotTravel(std::size_t lui, const ObjectSection& section, std::uint32_t built,
                                                 std::uint32_t index, std::vector<std::size_t>& loads);
    // The function that holds block word `word`: [first, end).
    std::pair<std::size_t, std::size_t> FunctionAround(std::size_t word) const;
    // Where in the block the code linked at `address` lies, in bytes.
    std::optional<std::uint32_t> CodeOffset(std::uint32_t address) const;
    // Where in the block the entry's target lies, in bytes, once the copies are laid out.
    std::optional<std::uint32_t> TargetOffset(std::uint32_t target) const;
    void FillCopies();
    // The index in highs_ of the %hi at block word `word`, or highs_.size().
    std::size_t HighAt(std::size_t word) const;
    bool FunctionUsesAt(std::size_t word, SitesFound& found) const;
    bool IsBranchTarget(std::size_t word);
    void FindBranchTargets();
    bool IsSiteWord(std::size_t word) const { return HighAt(word) != highs_.size(); }
    std::uint32_t Value(std::size_t word) const { return block_.Words[word].Value(); }
    void LayOutCopies(const std::vector<std::vector<Site>>& runs);
    bool WriteStub(const Site& site);
    void WriteEntryLoad(const Site& site, std::vector<Word>& stub, std::size_t start);
    bool WriteBothPaths(const Site& site, std::size_t start);
    bool Finish(const Site& site, std::size_t start, std::vector<Word>& stub);
    bool Commit(const Site& site, std::size_t start, const std::vector<Word>& stub);
    void WriteAddress(const BuiltAddress& built, std::vector<Word>& stub, std::size_t start);
    void Leave(const Site& site, const std::string& why);

    const BlockSite& block_;
    std::span<const TextRelocation> relocations_;
    const TextRelocations& object_;
    std::span<const std::uint64_t> functionStarts_;
    std::vector<const TextRelocation*> highs_; // every %hi, by word
    // A LUI another's stub builds too; a byte each, as runs of them are
    // looked at on several threads.
    std::vector<std::uint8_t> claimed_;
    std::vector<std::uint64_t> targets_; // a bit a word, filled on first use
    std::size_t wordsAllowed_;
    std::map<std::uint32_t, std::vector<CopiedStretch>> copies_; // by section, in address order
    CopiedStretch& CopyOf(const Destination& to);
    void Copy(std::uint32_t index, CopiedStretch& copy);
    std::vector<Word> stub_; // the stub being written, its room kept from stub to stub
    StubPlan plan_;
};

StubPlan Planner::Plan()
{
    for (const auto& relocation : relocations_) {
        if (relocation.Type == elf::R_MIPS_HI16 && relocation.Section != NoSection)
            highs_.push_back(&relocation);
    }
    claimed_.assign(highs_.size(), 0);
    const std::vector<std::vector<Site>> runs = FindSites();
    LayOutCopies(runs);
    FillCopies();
    for (const auto& sites : runs) {
        for (const auto& site : sites) {
            if (WriteStub(site))
                ++plan_.Stubs;
        }
    }
    return std::move(plan_);
}

// Where each LUI's stub would take its words from, or why it cannot: a
// question of the words around it alone, so a merged block's many are
// looked at in runs on several threads. The runs' sites stay apart, in
// order, as moving them into one list cost more than looking at them.
std::vector<std::vector<Site>> Planner::FindSites()
{
    const std::size_t threads = ThreadsWorth(highs_.size(), HighsWorthAThread);
    std::vector<std::vector<Site>> sites;
    if (threads == 1) {
        SitesFound found;
        FindSites(0, highs_.size(), found);
        plan_.Luis = std::move(found.Luis);
        sites.push_back(std::move(found.Sites));
        return sites;
    }
    if (targets_.empty())
        FindBranchTargets(); // before the threads read them
    const std::vector<std::size_t> cuts = CutsBetweenSites(threads);
    std::vector<SitesFound> runs(cuts.size() - 1);
    InShares(runs.size(), runs.size(), [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t run = first; run < end; ++run)
            FindSites(cuts[run], cuts[run + 1], runs[run]);
    });
    std::size_t notes = 0;
    for (const auto& run : runs)
        notes += run.Luis.size();
    plan_.Luis.reserve(notes);
    for (auto& run : runs) {
        const std::size_t before = plan_.Luis.size();
        for (auto& site : run.Sites) {
            for (auto& built : site.Builds)
                built.Note += before;
            if (site.Entry)
                site.Table += before;
        }
        std::move(run.Luis.begin(), run.Luis.end(), std::back_inserter(plan_.Luis));
        sites.push_back(std::move(run.Sites));
    }
    return sites;
}

// About `shares` runs of the %hi relocations of like size, cut only between
// LUIs that are not side by side, as one stub may build the next one's
// address too.
std::vector<std::size_t> Planner::CutsBetweenSites(std::size_t shares) const
{
    const std::size_t highs = highs_.size();
    std::vector<std::size_t> cuts{0};
    for (std::size_t share = 1; share < shares; ++share) {
        std::size_t cut = std::max(cuts.back() + 1, highs * share / shares);
        while (cut < highs && highs_[cut]->Word < highs_[cut - 1]->Word + 2)
            ++cut;
        if (cut >= highs)
            break;
        cuts.push_back(cut);
    }
    cuts.push_back(highs);
    return cuts;
}

void Planner::FindSites(std::size_t firstHigh, std::size_t endHigh, SitesFound& found)
{
    for (std::size_t h = firstHigh; h < endHigh; ++h) {
        if (claimed_[h])
            continue;
        const auto* relocation = highs_[h];
        const auto lui = static_cast<std::size_t>(relocation->Word);
        LuiNote note;
        note.Word = relocation->Word;
        note.Section = object_.Sections[relocation->Section].Name;
        const std::size_t noteIndex = found.Luis.size();
        found.Luis.push_back({});
        if (const auto to = DestinationOf(*relocation, note)) {
            if (auto site = SiteOf(lui, note, found)) {
                site->Builds.insert(site->Builds.begin(), {lui, *to, noteIndex});
                std::vector<Site> loads;
                for (const auto load : to->Loads) {
                    std::string why;
                    auto entry = SiteOfEntryLoad(load, why, found);
                    if (!entry) {
                        note.Why = "the LUI was left as it is because " + why;
                        break;
                    }
                    entry->Table = noteIndex;
                    loads.push_back(std::move(*entry));
                }
                if (note.Why.empty()) {
                    found.Sites.push_back(std::move(*site));
                    found.Sites.insert(found.Sites.end(), loads.begin(), loads.end());
                }
            }
        }
        found.Luis[noteIndex] = std::move(note);
    }
}

std::size_t Planner::HighAt(std::size_t word) const
{
    const std::uint64_t at = word;
    const auto found = std::lower_bound(highs_.begin(), highs_.end(), at,
                                        [](const TextRelocation* r, std::uint64_t w) { return r->Word < w; });
    return found != highs_.end() && (*found)->Word == at ? static_cast<std::size_t>(found - highs_.begin())
                                                         : highs_.size();
}

std::optional<Destination> Planner::DestinationOf(const TextRelocation& relocation, LuiNote& note)
{
    const auto lui = static_cast<std::size_t>(relocation.Word);
    if (mips::Opcode(Value(lui)) != mips::LUI) {
        note.Why = "the LUI was left as it is because the %hi is not on a LUI word";
        return std::nullopt;
    }
    const ObjectSection& section = object_.Sections[relocation.Section];
    if (relocation.Section == object_.TextIndex) {
        // A function's address: it moves with the block that holds it.
        const std::uint64_t low = relocation.PairedLow;
        if (low >= block_.Words.size()) {
            note.Why = "the LUI was left as it is because the %lo that completes the address lies outside the block";
            return std::nullopt;
        }
        const auto lower = static_cast<std::int16_t>(Value(low) & 0xFFFF);
        const std::uint32_t target = (Value(lui) << 16) + static_cast<std::uint32_t>(lower);
        for (const auto& place : block_.Places) {
            if (target - place.Address.Value() < 4 * place.Words)
                return Destination{NoSection, place.Address.Value(), static_cast<std::uint32_t>(4 * place.At)};
        }
        note.Why = "function address into another Join block";
        return std::nullopt;
    }
    if ((section.Flags & elf::SHF_WRITE) != 0) {
        // Whether the code writes it is the warning's to say.
        note.Variable = true;
        note.Why = "a block lives in flash, so variables cannot travel with it";
    }
    else if ((section.Flags & elf::SHF_ALLOC) == 0 || (section.Flags & elf::SHF_EXECINSTR) != 0)
        note.Why = section.Name + " is not read-only data, which alone travels";
    else if (section.Bytes.size() != section.Size || section.Size == 0)
        note.Why = section.Name + " has no contents in the object to carry";
    else {
        const std::uint64_t low = relocation.PairedLow;
        const bool paired = low < block_.Words.size();
        const std::uint32_t built =
            (Value(lui) << 16) +
            (paired ? static_cast<std::uint32_t>(static_cast<std::int16_t>(Value(static_cast<std::size_t>(low)) & 0xFFFF))
                    : 0);
        const DataStretch meant = paired ? StretchMeant(section, built, relocation) : WholeSection(section);
        Destination to{relocation.Section, meant.Start & ~3u, 0, meant};
        // Plain data beside a table of addresses travels as plain data; its
        // entries are written as a table's are, which it does not read.
        if (!HoldsAddress(section, meant) || (paired && AddressRun(section, built).End == built))
            return to;
        if (!paired)
            note.Why = "pointer table in " + section.Name + ": no %lo completes its address";
        else if (const auto why = TableCannotTravel(lui, section, built, relocation.Section, to.Loads))
            note.Why = "pointer table in " + section.Name + ": " + *why;
        else
            return to;
    }
    return std::nullopt;
}

// Which words the stub takes over, so that it runs exactly what the
// original ran, in the same order.
std::optional<Site> Planner::SiteOf(std::size_t lui, LuiNote& note, SitesFound& found)
{
    const auto leave = [&](std::string why) {
        note.Why = "the LUI was left as it is because " + why;
        return std::nullopt;
    };
    const std::uint32_t reg = (Value(lui) >> 16) & 31;
    if (reg == 0 || reg == AtRegister || reg == Ra)
        return leave("it builds the address in $0, $1 or $31, which the stub needs");
    if (FunctionUsesAt(lui, found))
        return leave("the function uses $1, which the stub needs");
    const std::size_t words = block_.Words.size();

    if (lui > 0 && mips::UseOf(Value(lui - 1)).Branch) {
        // In a delay slot: the branch moves with it, after the address.
        const auto branch = mips::UseOf(Value(lui - 1));
        if (branch.Likely || branch.Touches(AtRegister))
            return leave("the branch before it, whose delay slot it fills, is a branch-likely or uses $1");
        if (IsBranchTarget(lui))
            return leave("a moved word is a branch target");
        if (!((branch.Reads >> reg) & 1))
            return Site::Around(lui - 1, {lui}, {Code(lui - 1), NopWord}, lui + 1);
        if (!branch.Relative || branch.Touches(Ra))
            return leave("the branch before it, whose delay slot it fills, reads its register and is not a "
                         "conditional branch without a link");
        Site site = Site::Around(lui - 1, {lui}, {}, lui + 1);
        site.BothPaths = true;
        return site;
    }
    if (lui + 1 >= words)
        return leave("it ends the block");
    const auto next = mips::UseOf(Value(lui + 1));
    if (!next.Known)
        return leave("the converter does not know the word after it");
    if (IsSiteWord(lui + 1))
        return BesideNextLui(lui, reg, note, found);
    if (!next.Branch && !next.Touches(reg) && !next.Touches(AtRegister) && !next.Touches(Ra))
        return Site::Around(lui, {}, {}, lui + 2); // the next word stays, in the branch's delay slot
    if (next.Touches(AtRegister))
        return leave("the word after it uses $1, which the stub needs");
    if (!next.Branch) {
        if (IsBranchTarget(lui + 1))
            return leave("a moved word is a branch target");
        return Site::Around(lui, {lui + 1}, {Code(lui + 1)}, lui + 2);
    }
    // Before a branch or a call: both it and its delay slot move; a call
    // returns into the stub, which branches back after them.
    if (next.Likely || lui + 2 >= words)
        return leave("the branch after it is a branch-likely or ends the block");
    const auto slot = mips::UseOf(Value(lui + 2));
    if (!slot.Known || slot.Branch || slot.Touches(AtRegister))
        return leave("the delay slot of the branch after it uses $1 or is not known");
    if (IsSiteWord(lui + 2))
        return leave("the delay slot of the branch after it builds an address too");
    if (IsBranchTarget(lui + 1) || IsBranchTarget(lui + 2))
        return leave("a moved word is a branch target");
    return Site::Around(lui, {lui + 1, lui + 2}, {Code(lui + 1), Code(lui + 2)}, lui + 3);
}

// Two LUIs in a row, as GCC schedules the addresses of two arguments: one
// stub builds both, in their order.
std::optional<Site> Planner::BesideNextLui(std::size_t lui, std::uint32_t reg, LuiNote& note, SitesFound& found)
{
    const std::size_t nextHigh = HighAt(lui + 1);
    const TextRelocation* next = highs_[nextHigh];
    LuiNote nextNote;
    nextNote.Word = next->Word;
    nextNote.Section = object_.Sections[next->Section].Name;
    const auto to = DestinationOf(*next, nextNote);
    const std::uint32_t nextReg = (Value(lui + 1) >> 16) & 31;
    if (!to) {
        // It stays as it is, a plain word in the delay slot.
        if (nextReg != reg && nextReg != AtRegister && nextReg != Ra)
            return Site::Around(lui, {}, {}, lui + 2);
        note.Why = "the LUI was left as it is because the word after it writes its register";
        return std::nullopt;
    }
    if (nextReg == 0 || nextReg == AtRegister || nextReg == Ra || IsBranchTarget(lui + 1)) {
        note.Why = "the LUI was left as it is because the LUI after it cannot move into its stub";
        return std::nullopt;
    }
    claimed_[nextHigh] = 1;
    const std::size_t nextIndex = found.Luis.size();
    found.Luis.push_back(std::move(nextNote));
    Site site = Site::Around(lui, {lui + 1}, {{MovedWord::Kind::NextAddress, 1}}, lui + 2);
    site.Builds.push_back({lui + 1, *to, nextIndex});
    return site;
}

std::pair<std::size_t, std::size_t> Planner::FunctionAround(std::size_t word) const
{
    const auto after = std::upper_bound(functionStarts_.begin(), functionStarts_.end(), std::uint64_t{word});
    const std::uint64_t start = after == functionStarts_.begin() ? 0 : *std::prev(after);
    const std::uint64_t blockEnd = block_.Words.size();
    const std::uint64_t end = after == functionStarts_.end() ? blockEnd : std::min(*after, blockEnd);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

bool Planner::FunctionUsesAt(std::size_t word, SitesFound& found) const
{
    const auto [start, end] = FunctionAround(word);
    if (found.UsesAt && found.UsesAt->first == start)
        return found.UsesAt->second;
    bool uses = false;
    for (std::uint64_t w = start; w < end && !uses; ++w) {
        const std::uint32_t value = Value(static_cast<std::size_t>(w));
        uses = mips::MayTouch(value, AtRegister) && mips::UseOf(value).Touches(AtRegister);
    }
    found.UsesAt.emplace(start, uses);
    return uses;
}

bool Planner::IsBranchTarget(std::size_t word)
{
    if (targets_.empty())
        FindBranchTargets();
    return (targets_[word / 64] >> (word % 64)) & 1;
}

// A merged block is the whole text: its branches are found on several
// threads, each marking the targets in its own stretch, whose bits no other
// writes; the few beyond it are marked after.
void Planner::FindBranchTargets()
{
    const std::size_t words = block_.Words.size();
    const std::size_t groups = words / 64 + 1;
    targets_.assign(groups, 0);
    const auto mark = [&](std::size_t word) { targets_[word / 64] |= std::uint64_t{1} << (word % 64); };
    const std::size_t threads = ThreadsWorth(words, WordsWorthAThread);
    std::vector<std::vector<std::size_t>> beyond(threads);
    InShares(groups, threads, [&](std::size_t share, std::size_t firstGroup, std::size_t endGroup) {
        const std::size_t first = 64 * firstGroup;
        const std::size_t end = std::min(words, 64 * endGroup);
        for (std::size_t w = first; w < end; ++w) {
            if (!mips::MayBeRelative(Value(w)) || !mips::UseOf(Value(w)).Relative)
                continue;
            const std::int64_t target = static_cast<std::int64_t>(w) + mips::RelativeTarget(Value(w));
            if (target < 0 || target >= static_cast<std::int64_t>(words))
                continue;
            const auto at = static_cast<std::size_t>(target);
            if (at >= first && at < end)
                mark(at);
            else
                beyond[share].push_back(at);
        }
    });
    for (const auto& targets : beyond) {
        for (const auto target : targets)
            mark(target);
    }
    for (const auto start : functionStarts_) {
        if (start < words)
            mark(static_cast<std::size_t>(start));
    }
}

// What each stub reaches of a section is copied after the code: each object
// whole, at its section's alignment from the block's start, as long as the
// stubs after it stay in reach and the run's copies within their bound.
void Planner::LayOutCopies(const std::vector<std::vector<Site>>& runs)
{
    // Each address of a section that the sites build, in the code's order.
    const auto eachBuilt = [&](const auto& visit) {
        for (const auto& sites : runs) {
            for (const auto& site : sites) {
                for (const auto& built : site.Builds) {
                    if (built.To.Section != NoSection)
                        visit(built);
                }
            }
        }
    };
    std::map<std::uint32_t, std::vector<DataStretch>> reached;
    eachBuilt([&](const BuiltAddress& built) {
        reached[built.To.Section].push_back(built.To.Data);
        if (built.To.Loads.empty())
            return;
        for (const auto& [index, stretch] : ReachOfTable(object_, built.To.Section, built.To.Data).Data)
            reached[index].push_back(stretch);
    });
    for (auto& [index, stretches] : reached) {
        auto& copies = copies_[index];
        for (const auto& stretch : Merged(std::move(stretches)))
            copies.push_back({stretch, std::nullopt, {}});
    }
    // In the order the code first reaches them.
    eachBuilt([&](const BuiltAddress& built) {
        auto& copy = CopyOf(built.To);
        if (!copy.CopyAt && copy.Why.empty())
            Copy(built.To.Section, copy);
    });
    // Then what only the tables' entries reach.
    for (auto& [index, copies] : copies_) {
        for (auto& copy : copies) {
            if (!copy.CopyAt && copy.Why.empty())
                Copy(index, copy);
        }
    }
}

CopiedStretch& Planner::CopyOf(const Destination& to)
{
    auto& copies = copies_.at(to.Section);
    return *std::find_if(copies.begin(), copies.end(), [&](const CopiedStretch& c) {
        return c.Stretch.Start <= to.Data.Start && to.Data.Start < std::max(c.Stretch.End, c.Stretch.Start + 1);
    });
}

void Planner::Copy(std::uint32_t index, CopiedStretch& copy)
{
    const ObjectSection& section = object_.Sections[index];
    const std::size_t code = block_.Words.size();
    const std::uint32_t first = copy.Stretch.Start & ~3u;
    const std::size_t offset = first - section.Address;
    const std::size_t bytes = BytesToCopy(section, copy.Stretch);
    if (bytes == 0) {
        copy.Why = section.Name + " has no contents in the object to carry";
        return;
    }
    const std::size_t words = (bytes + 3) / 4;
    if (section.Alignment > MaxAlignment) {
        copy.Why = section.Name + "'s alignment (" + std::to_string(section.Alignment) +
                   " bytes) is more than a block keeps";
        return;
    }
    // The copy keeps the distance of its first word from the section's
    // alignment.
    const std::size_t alignment = std::max<std::size_t>(section.Alignment, 4) / 4;
    const std::size_t phase = (offset / 4) % alignment;
    std::size_t start = code + plan_.Appended.size();
    start += (phase + alignment - start % alignment) % alignment;
    if (start + words > BranchReach) {
        copy.Why = "with a copy of " + section.Name + " the block is too large for a branch to its stub";
        return;
    }
    // The allowance is read only here, to refuse what would pass it (see
    // AllowanceNeeded).
    if (start + words - code > wordsAllowed_) {
        copy.Why = "the copies of read-only data in this conversion would pass their bound";
        return;
    }
    // The words are filled in once every copy has its place, which the
    // entries of a table of addresses may name.
    copy.CopyAt = static_cast<std::uint32_t>(4 * start);
    plan_.Appended.resize(start + words - code, Word(Nop));
    plan_.AllowanceNeeded = std::max(plan_.AllowanceNeeded, plan_.Appended.size());
    plan_.Carried.push_back({StretchName(section, copy.Stretch), words});
}

void Planner::FillCopies()
{
    const std::size_t code = block_.Words.size();
    for (auto& [index, copies] : copies_) {
        const ObjectSection& section = object_.Sections[index];
        for (auto& copy : copies) {
            if (!copy.CopyAt)
                continue;
            const std::uint32_t first = copy.Stretch.Start & ~3u;
            const std::size_t offset = first - section.Address;
            const std::size_t bytes = BytesToCopy(section, copy.Stretch);
            Word* words = plan_.Appended.data() + (*copy.CopyAt / 4 - code);
            for (std::size_t at = 0; at < bytes; at += 4) {
                std::uint32_t value = 0;
                for (std::size_t b = 0; b < 4 && at + b < bytes; ++b)
                    value |= std::uint32_t{section.Bytes[offset + at + b]} << (8 * b);
                words[at / 4] = Word(value);
            }
            // An entry is where its target lies in the block, as if the block
            // were loaded where it was linked; its load adds the difference.
            const std::uint32_t linked = block_.Places.front().Address.Value();
            for (const auto& entry : AddressEntries(section, copy.Stretch)) {
                if (const auto target = TargetOffset(entry.Target))
                    words[(entry.At - first) / 4] = Word(linked + *target);
            }
        }
    }
}

std::optional<std::uint32_t> Planner::CodeOffset(std::uint32_t address) const
{
    for (const auto& place : block_.Places) {
        if (address - place.Address.Value() < 4 * place.Words)
            return static_cast<std::uint32_t>(4 * place.At) + (address - place.Address.Value());
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Planner::TargetOffset(std::uint32_t target) const
{
    if (const auto code = CodeOffset(target))
        return code;
    for (const auto& [index, copies] : copies_) {
        for (const auto& copy : copies) {
            const std::uint32_t first = copy.Stretch.Start & ~3u;
            if (copy.CopyAt && target - first < copy.Stretch.End - first)
                return *copy.CopyAt + (target - first);
        }
    }
    return std::nullopt;
}

// A table of addresses travels when it holds addresses alone, each of code
// in the block or of read-only data without addresses of its own, and every
// use of its address in the function is a load of an entry, which gets a
// stub too.
std::optional<std::string> Planner::TableCannotTravel(std::size_t lui, const ObjectSection& section,
                                                      std::uint32_t built, std::uint32_t index,
                                                      std::vector<std::size_t>& loads)
{
    const DataStretch table = AddressRun(section, built);
    if (table.End == table.Start)
        return "it holds both addresses and values, whose loads cannot be told apart";
    const TableReach reach = ReachOfTable(object_, index, table);
    if (reach.Writable)
        return "an entry points at a variable or outside every section, which does not travel";
    if (reach.PointsAtAddresses)
        return "an entry points at another table of addresses";
    const auto [first, end] = FunctionAround(lui);
    std::vector<std::size_t> cases, callees;
    for (const auto target : reach.Code) {
        const auto offset = CodeOffset(target);
        if (!offset)
            return "an entry points at code outside the block";
        (*offset / 4 >= first && *offset / 4 < end ? cases : callees).push_back(*offset / 4);
    }
    TableLoads found = FindTableLoads(block_.Words, lui, first, end, cases, callees);
    if (!found.Why.empty())
        return found.Why;
    loads = std::move(found.Loads);
    return std::nullopt;
}

// The load of an entry, and the word after it (with its delay slot, if it
// branches), which the stub runs after adding the difference.
std::optional<Site> Planner::SiteOfEntryLoad(std::size_t load, std::string& why, SitesFound& found)
{
    const std::uint32_t value = Value(load);
    const std::uint32_t into = (value >> 16) & 31;
    const std::size_t words = block_.Words.size();
    const auto leave = [&](std::string reason) {
        why = std::move(reason);
        return std::nullopt;
    };
    if (into == 0 || into == AtRegister || into == Ra || ((value >> 21) & 31) == AtRegister)
        return leave("a load of the table uses $1 or $31, which the stub needs");
    if (FunctionUsesAt(load, found))
        return leave("the function uses $1, which the stub needs");
    Site site;
    site.Entry = true;
    site.Load = load;
    if (load > 0 && mips::UseOf(Value(load - 1)).Branch) {
        // In a delay slot: its branch moves after it, as for a LUI there.
        const auto branch = mips::UseOf(Value(load - 1));
        if (branch.Likely || branch.Touches(AtRegister) || ((branch.Reads >> into) & 1) || IsBranchTarget(load))
            return leave("the branch whose delay slot a load of the table fills cannot move into its stub");
        site.Replaced = load - 1;
        site.Cleared = {load};
        site.Moved = {Code(load - 1), NopWord};
        site.Back = load + 1;
        return site;
    }
    if (load + 1 >= words)
        return leave("a load of the table ends the block");
    const auto next = mips::UseOf(Value(load + 1));
    if (!next.Known || next.Touches(AtRegister) || IsSiteWord(load + 1) || IsBranchTarget(load + 1))
        return leave("the word after a load of the table cannot move into its stub");
    site.Replaced = load;
    if (!next.Branch) {
        site.Cleared = {load + 1};
        site.Moved = {Code(load + 1)};
        site.Back = load + 2;
    } else {
        if (next.Likely || load + 2 >= words)
            return leave("the branch after a load of the table is a branch-likely or ends the block");
        const auto slot = mips::UseOf(Value(load + 2));
        if (!slot.Known || slot.Branch || slot.Touches(AtRegister) || IsSiteWord(load + 2) || IsBranchTarget(load + 2))
            return leave("the delay slot of the branch after a load of the table cannot move into its stub");
        site.Cleared = {load + 1, load + 2};
        site.Moved = {Code(load + 1), Code(load + 2)};
        site.Back = load + 3;
    }
    return site;
}

//   lw    rT, off(rB)        the entry: where its target lies, as if linked here
//   addu  $1, $31, $0        keep $ra
//   bal   L                  $ra = where L is now
//   nop
//   L: addu rT, rT, $31      + where L is
//   lui   $31, %hi(-L')      - where L was linked
//   addiu $31, $31, %lo(-L')
//   addu  rT, rT, $31
//   addu  $31, $1, $0        $ra back
void Planner::WriteEntryLoad(const Site& site, std::vector<Word>& stub, std::size_t start)
{
    const std::uint32_t load = Value(site.Load);
    const std::uint32_t into = (load >> 16) & 31;
    for (const std::uint32_t word : {load, SaveRa, BalOverSlot, Nop})
        stub.push_back(Word(word));
    const std::uint32_t minus = 0u - (block_.Places.front().Address.Value() + static_cast<std::uint32_t>(
                                                                                 4 * (start + stub.size())));
    for (const std::uint32_t word : {mips::AdduWord(into, into, Ra), mips::LuiWord(Ra, (minus + 0x8000) >> 16),
                                     mips::AddiuWord(Ra, minus), mips::AdduWord(into, into, Ra), RestoreRa})
        stub.push_back(Word(word));
}

// The stub, built relative to where the block is when it runs:
//   addu  $1, $31, $0        keep $ra
//   bal   L                  $ra = where L is now
//   lui   rX, %hi(C)
//   L: addiu rX, rX, %lo(C)  C = upper half + (copy's offset − link address) − L's offset
//   addu  rX, rX, $31
//   addu  $31, $1, $0        $ra back
//   <moved words>
//   b     back
//   nop
bool Planner::WriteStub(const Site& site)
{
    for (const auto& built : site.Builds) {
        if (built.To.Section != NoSection && !CopyOf(built.To).CopyAt) {
            Leave(site, CopyOf(built.To).Why);
            return false;
        }
    }
    const std::size_t start = block_.Words.size() + plan_.Appended.size();
    std::vector<Word>& stub = stub_;
    stub.clear();
    if (site.BothPaths)
        return WriteBothPaths(site, start);
    if (site.Entry) {
        if (!plan_.Luis[site.Table].Travels)
            return false;
        WriteEntryLoad(site, stub, start);
    } else {
        WriteAddress(site.Builds.front(), stub, start);
    }
    for (const auto& moved : site.Moved) {
        if (moved.What == MovedWord::Kind::NextAddress) {
            WriteAddress(site.Builds.at(moved.Word), stub, start);
            continue;
        }
        std::uint32_t word = moved.What == MovedWord::Kind::Code ? Value(moved.Word) : Nop;
        const std::int64_t here = static_cast<std::int64_t>(start + stub.size());
        if (moved.What == MovedWord::Kind::Code && mips::UseOf(word).Relative) {
            const std::int64_t target = static_cast<std::int64_t>(moved.Word) + mips::RelativeTarget(word);
            if (!mips::RelativeReaches(target - here)) {
                Leave(site, "a moved branch would not reach its target");
                return false;
            }
            word = mips::WithRelativeTarget(word, target - here);
        }
        stub.push_back(Word(word));
    }
    return Finish(site, start, stub);
}

//   b<cond> rS, L      the branch, on the register's old value
//   nop
//   <the address>      not taken
//   b back
//   nop
//   L: <the address>   taken
//   b target
//   nop
bool Planner::WriteBothPaths(const Site& site, std::size_t start)
{
    const std::uint32_t branch = Value(site.Replaced);
    const std::int64_t target = static_cast<std::int64_t>(site.Replaced) + mips::RelativeTarget(branch);
    std::vector<Word> stub{Word(branch), Word(Nop)};
    WriteAddress(site.Builds.front(), stub, start);
    stub.push_back(Word(Branch)); // aimed back below
    stub.push_back(Word(Nop));
    stub[0] = Word(mips::WithRelativeTarget(branch, static_cast<std::int64_t>(stub.size())));
    WriteAddress(site.Builds.front(), stub, start);
    const std::int64_t toTarget = target - static_cast<std::int64_t>(start + stub.size());
    const std::int64_t back = static_cast<std::int64_t>(site.Back) - static_cast<std::int64_t>(start + 8);
    if (!mips::RelativeReaches(toTarget) || !mips::RelativeReaches(back)) {
        Leave(site, "a moved branch would not reach its target");
        return false;
    }
    stub[8] = Word(mips::WithRelativeTarget(Branch, back));
    stub.push_back(Word(mips::WithRelativeTarget(Branch, toTarget)));
    stub.push_back(Word(Nop));
    return Commit(site, start, stub);
}

// The branch back after the moved words.
bool Planner::Finish(const Site& site, std::size_t start, std::vector<Word>& stub)
{
    const std::int64_t branchBack =
        static_cast<std::int64_t>(site.Back) - static_cast<std::int64_t>(start + stub.size());
    if (!mips::RelativeReaches(branchBack)) {
        Leave(site, "the block is too large for a branch to its stub");
        return false;
    }
    stub.push_back(Word(mips::WithRelativeTarget(Branch, branchBack)));
    stub.push_back(Word(Nop));
    return Commit(site, start, stub);
}

// The branch to the stub in place of the code's word, and the stub after the copies.
bool Planner::Commit(const Site& site, std::size_t start, const std::vector<Word>& stub)
{
    const auto branchTo = static_cast<std::int64_t>(start) - static_cast<std::int64_t>(site.Replaced);
    if (!mips::RelativeReaches(branchTo)) {
        Leave(site, "the block is too large for a branch to its stub");
        return false;
    }
    plan_.Changes.push_back({site.Replaced, Word(mips::WithRelativeTarget(Branch, branchTo))});
    for (const auto cleared : site.Cleared)
        plan_.Changes.push_back({cleared, Word(Nop)});
    plan_.Appended.insert(plan_.Appended.end(), stub.begin(), stub.end());
    for (const auto& built : site.Builds)
        plan_.Luis[built.Note].Travels = true;
    return true;
}

// The six words that build the LUI's register, relative to where they run.
void Planner::WriteAddress(const BuiltAddress& built, std::vector<Word>& stub, std::size_t start)
{
    const std::size_t at = start + stub.size();
    const std::uint32_t reg = (Value(built.Lui) >> 16) & 31;
    // Where the copy lies in the block, and where its first byte was linked.
    std::uint32_t copy = built.To.CodeAt;
    std::uint32_t linked = built.To.LinkAddress;
    if (built.To.Section != NoSection) {
        const CopiedStretch& copied = CopyOf(built.To);
        copy = *copied.CopyAt;
        linked = copied.Stretch.Start & ~3u;
    }
    const std::uint32_t constant =
        (Value(built.Lui) << 16) + copy - linked - static_cast<std::uint32_t>(4 * (at + LandingWord));
    for (const std::uint32_t word : {SaveRa, BalOverSlot, mips::LuiWord(reg, (constant + 0x8000) >> 16),
                                     mips::AddiuWord(reg, constant), mips::AdduWord(reg, reg, Ra), RestoreRa})
        stub.push_back(Word(word));
}

void Planner::Leave(const Site& site, const std::string& why)
{
    if (site.Entry) {
        plan_.Luis[site.Table].Travels = false;
        plan_.Luis[site.Table].Why = "the LUI was left as it is because " + why;
    }
    for (const auto& built : site.Builds)
        plan_.Luis[built.Note].Why = "the LUI was left as it is because " + why;
}

} // namespace

StubPlan PlanStubs(const BlockSite& block, std::span<const TextRelocation> relocations,
                   const TextRelocations& object, std::span<const std::uint64_t> functionStarts,
                   std::size_t wordsAllowed)
{
    return Planner(block, relocations, object, functionStarts, wordsAllowed).Plan();
}

} // namespace divevavavozo
