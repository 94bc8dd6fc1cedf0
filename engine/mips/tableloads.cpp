#include "engine/mips/tableloads.h"

#include "engine/mips/encoding.h"
#include "engine/mips/instructionuse.h"
#include "engine/mips/opcodes.h"

#include <algorithm>
#include <optional>

namespace divevavavozo {

namespace {


constexpr std::uint32_t Bit(std::uint32_t reg)
{
    return reg == 0 ? 0 : std::uint32_t{1} << reg;
}

constexpr std::uint32_t Arguments = Bit(4) | Bit(5) | Bit(6) | Bit(7);
constexpr std::uint32_t Results = Bit(2); // $v0: $v1 is most often left over
// What a call leaves as it was: $s0 to $s7, $gp, $sp and $fp.
constexpr std::uint32_t Saved = 0xFF0000u | Bit(28) | Bit(29) | Bit(30);

constexpr std::uint32_t Rs(std::uint32_t word) { return (word >> 21) & 31; }
constexpr std::uint32_t Rt(std::uint32_t word) { return (word >> 16) & 31; }
constexpr std::uint32_t Rd(std::uint32_t word) { return (word >> 11) & 31; }

// For each register, whether it may hold the table's address (Table) and
// whether it may hold anything else (Other): only a register that holds the
// address on every path may be told apart.
struct Holding {
    std::uint32_t Table = 0;
    std::uint32_t Other = ~std::uint32_t{0};

    bool Includes(const Holding& other) const
    {
        return (Table | other.Table) == Table && (Other | other.Other) == Other;
    }
    void Merge(const Holding& other)
    {
        Table |= other.Table;
        Other |= other.Other;
    }
    void Set(std::uint32_t regs, bool table)
    {
        Table = table ? Table | regs : Table & ~regs;
        Other = table ? Other & ~regs : Other | regs;
    }
};

class Follower {
public:
    Follower(std::span<const Word> code, std::size_t lui, std::size_t first, std::size_t end,
             std::span<const std::size_t> cases, std::span<const std::size_t> callees)
        : code_(code), lui_(lui), first_(first), end_(end), cases_(cases), callees_(callees), states_(end - first)
    {
    }

    TableLoads Follow();

private:
    std::uint32_t Value(std::size_t word) const { return code_[word].Value(); }
    // What the word does to the holding; a use it cannot follow sets why_.
    Holding Step(std::size_t word, Holding in, bool final);
    std::vector<std::size_t> Successors(std::size_t word) const;
    void Fail(std::string why)
    {
        if (why_.empty())
            why_ = std::move(why);
    }

    std::span<const Word> code_;
    std::size_t lui_, first_, end_;
    std::span<const std::size_t> cases_;
    std::span<const std::size_t> callees_;
    // Whether a callee may read one of `regs` before it writes it.
    bool MayRead(std::size_t callee, std::uint32_t regs) const;
    std::vector<std::optional<Holding>> states_; // on entry to each word
    std::vector<std::size_t> loads_;
    std::string why_;
};

std::vector<std::size_t> Follower::Successors(std::size_t word) const
{
    const auto inFunction = [&](std::int64_t w) {
        return w >= static_cast<std::int64_t>(first_) && w < static_cast<std::int64_t>(end_);
    };
    std::vector<std::size_t> next;
    const auto add = [&](std::int64_t w) {
        if (inFunction(w))
            next.push_back(static_cast<std::size_t>(w));
    };
    const auto at = static_cast<std::int64_t>(word);
    // A delay slot goes on as its branch goes.
    if (word > first_ && mips::UseOf(Value(word - 1)).Branch) {
        const std::uint32_t branch = Value(word - 1);
        const auto use = mips::UseOf(branch);
        const bool call = (use.Writes >> mips::Ra) & 1;
        // A call comes back after its slot; a callee is another function.
        // A jump through a register that is no return goes where the
        // table's entries of this function's code say, if anywhere here.
        const bool jr = mips::Opcode(branch) == 0 && (branch & 0x3F) == mips::JR && Rs(branch) != mips::Ra;
        if (call) {
            add(at + 1);
        } else if (jr) {
            for (const auto target : cases_)
                add(static_cast<std::int64_t>(target));
        } else if (use.Relative) {
            add(at - 1 + mips::RelativeTarget(branch));
            if ((branch & 0xFFFF0000u) != mips::Branch)
                add(at + 1);
        }
        return next;
    }
    add(at + 1);
    return next;
}

Holding Follower::Step(std::size_t word, Holding in, bool final)
{
    const std::uint32_t value = Value(word);
    const auto use = mips::UseOf(value);
    Holding out = in;
    if (word == lui_) {
        out.Set(Bit(Rt(value)), true);
        return out;
    }
    const std::uint32_t reads = use.Reads & in.Table;
    const auto fail = [&](std::string why) {
        if (final)
            Fail(std::move(why));
    };
    if (reads != 0 && (reads & in.Other) != 0) {
        fail("the converter cannot tell a use of the table's address apart from other values");
        out.Set(use.Writes, false);
        return out;
    }
    const std::uint32_t opcode = mips::Opcode(value);
    const bool special = opcode == 0;
    const std::uint32_t funct = value & 0x3F;
    if (reads == 0) {
        out.Set(use.Writes, false);
    } else if (opcode == mips::LW && (reads & Bit(Rs(value))) != 0) {
        if (final)
            loads_.push_back(word);
        out.Set(Bit(Rt(value)), false);
    } else if (opcode == mips::ADDIU) {
        out.Set(Bit(Rt(value)), true);
    } else if (special && (funct == mips::ADDU || funct == mips::OR) &&
               (Bit(Rs(value)) & reads) + (Bit(Rt(value)) & reads) != 0 &&
               !((Bit(Rs(value)) & reads) && (Bit(Rt(value)) & reads))) {
        out.Set(Bit(Rd(value)), true);
    } else {
        const bool store = opcode >= 0x28 && opcode <= 0x2E;
        fail(store ? "the table's address is stored"
             : use.Branch ? "the table's address is compared or jumped to"
                          : "the table's address is used other than to load its entries");
        out.Set(use.Writes, false);
    }
    // What a branch hands on is known after its delay slot.
    if (word > first_ && mips::UseOf(Value(word - 1)).Branch) {
        const std::uint32_t branch = Value(word - 1);
        const bool jr = mips::Opcode(branch) == 0 && (branch & 0x3F) == mips::JR;
        const bool link = ((mips::UseOf(branch).Writes >> mips::Ra) & 1) != 0;
        if (jr && Rs(branch) == mips::Ra && (out.Table & Results) != 0)
            fail("the table's address is returned");
        const bool tailCall = jr && Rs(branch) != mips::Ra && cases_.empty();
        const std::uint32_t passed = out.Table & Arguments;
        // A jump through an entry to a function that the table names hands
        // on registers that such a function may never read.
        const bool unread = tailCall && !callees_.empty() &&
                            std::none_of(callees_.begin(), callees_.end(),
                                         [&](std::size_t callee) { return MayRead(callee, passed); });
        if ((link || tailCall) && passed != 0 && !unread)
            fail("the table's address is passed to a call");
        if (link)
            out.Set(~Saved, false);
    }
    return out;
}

bool Follower::MayRead(std::size_t callee, std::uint32_t regs) const
{
    // Straight on from its entry to its return; anything else may read them.
    for (std::size_t word = callee; word < code_.size() && regs != 0; ++word) {
        const std::uint32_t value = Value(word);
        const auto use = mips::UseOf(value);
        if (!use.Known || (use.Reads & regs) != 0)
            return true;
        if (use.Branch) {
            const bool ret = mips::Opcode(value) == 0 && (value & 0x3F) == mips::JR && Rs(value) == mips::Ra;
            const auto slot = word + 1 < code_.size() ? mips::UseOf(Value(word + 1)) : mips::InstructionUse{};
            return !ret || !slot.Known || (slot.Reads & regs) != 0;
        }
        regs &= ~use.Writes;
    }
    return false;
}

TableLoads Follower::Follow()
{
    // From the function's entry, where nothing holds the address, to a
    // fixed point; then once more to name the loads and the uses.
    std::vector<std::size_t> work{first_};
    states_[0] = Holding{};
    while (!work.empty()) {
        const std::size_t word = work.back();
        work.pop_back();
        const Holding out = Step(word, *states_[word - first_], false);
        for (const auto next : Successors(word)) {
            auto& state = states_[next - first_];
            if (state && state->Includes(out))
                continue;
            if (state)
                state->Merge(out);
            else
                state = out;
            work.push_back(next);
        }
    }
    for (std::size_t word = first_; word < end_; ++word) {
        if (states_[word - first_])
            Step(word, *states_[word - first_], true);
    }
    TableLoads found;
    found.Why = why_;
    if (why_.empty()) {
        found.Loads = loads_;
        if (loads_.empty())
            found.Why = "no load of the table's entries was found";
    }
    return found;
}

} // namespace

TableLoads FindTableLoads(std::span<const Word> code, std::size_t lui, std::size_t first, std::size_t end,
                          std::span<const std::size_t> cases, std::span<const std::size_t> callees)
{
    if (lui < first || lui >= end || end > code.size())
        return {{}, "the LUI lies outside its function"};
    return Follower(code, lui, first, end, cases, callees).Follow();
}

} // namespace divevavavozo
