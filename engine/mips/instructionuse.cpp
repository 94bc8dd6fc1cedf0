#include "engine/mips/instructionuse.h"

#include "engine/mips/opcodes.h"

namespace divevavavozo::mips {

namespace {

constexpr std::uint32_t Bit(std::uint32_t reg)
{
    return reg == 0 ? 0 : std::uint32_t{1} << reg; // $zero holds nothing
}

constexpr std::uint32_t Ra = 31;

InstructionUse Plain(std::uint32_t reads, std::uint32_t writes)
{
    return {true, reads, writes};
}

InstructionUse BranchOn(std::uint32_t reads, std::uint32_t writes, bool relative, bool likely = false)
{
    return {true, reads, writes, true, likely, relative};
}

InstructionUse Special(std::uint32_t word, std::uint32_t rs, std::uint32_t rt, std::uint32_t rd)
{
    const std::uint32_t funct = word & 0x3F;
    switch (funct) {
    case 0x00: case 0x02: case 0x03: // SLL, SRL (ROTR), SRA
        return Plain(Bit(rt), Bit(rd));
    case 0x04: case 0x06: case 0x07: // SLLV, SRLV (ROTRV), SRAV
        return Plain(Bit(rs) | Bit(rt), Bit(rd));
    case 0x08: // JR
        return BranchOn(Bit(rs), 0, false);
    case 0x09: // JALR
        return BranchOn(Bit(rs), Bit(rd), false);
    case 0x0A: case 0x0B: // MOVZ, MOVN: rd may keep its value
        return Plain(Bit(rs) | Bit(rt) | Bit(rd), Bit(rd));
    case 0x0F: // SYNC
        return Plain(0, 0);
    case 0x10: case 0x12: // MFHI, MFLO
        return Plain(0, Bit(rd));
    case 0x11: case 0x13: // MTHI, MTLO
        return Plain(Bit(rs), 0);
    case 0x18: case 0x19: case 0x1A: case 0x1B: // MULT, MULTU, DIV, DIVU
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x36: // traps
        return Plain(Bit(rs) | Bit(rt), 0);
    default:
        if (funct >= 0x20 && funct <= 0x2B && funct != 0x28 && funct != 0x29) // ADD to NOR, SLT, SLTU
            return Plain(Bit(rs) | Bit(rt), Bit(rd));
        return {};
    }
}

InstructionUse RegImm(std::uint32_t rs, std::uint32_t rt)
{
    switch (rt) {
    case 0x00: case 0x01: // BLTZ, BGEZ
        return BranchOn(Bit(rs), 0, true);
    case 0x02: case 0x03: // BLTZL, BGEZL
        return BranchOn(Bit(rs), 0, true, true);
    case 0x10: case 0x11: // BLTZAL, BGEZAL (BAL)
        return BranchOn(Bit(rs), Bit(Ra), true);
    case 0x12: case 0x13:
        return BranchOn(Bit(rs), Bit(Ra), true, true);
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0E: // traps against an immediate
        return Plain(Bit(rs), 0);
    default:
        return {};
    }
}

InstructionUse Special2(std::uint32_t word, std::uint32_t rs, std::uint32_t rt, std::uint32_t rd)
{
    switch (word & 0x3F) {
    case 0x00: case 0x01: case 0x04: case 0x05: // MADD, MADDU, MSUB, MSUBU
        return Plain(Bit(rs) | Bit(rt), 0);
    case 0x02: // MUL
        return Plain(Bit(rs) | Bit(rt), Bit(rd));
    case 0x20: case 0x21: // CLZ, CLO
        return Plain(Bit(rs), Bit(rd));
    default:
        return {};
    }
}

InstructionUse Special3(std::uint32_t word, std::uint32_t rs, std::uint32_t rt, std::uint32_t rd)
{
    switch (word & 0x3F) {
    case 0x00: // EXT
        return Plain(Bit(rs), Bit(rt));
    case 0x04: // INS
        return Plain(Bit(rs) | Bit(rt), Bit(rt));
    case 0x20: // SEB, SEH, WSBH
        return Plain(Bit(rt), Bit(rd));
    default:
        return {};
    }
}

InstructionUse Cop1(std::uint32_t word, std::uint32_t rs, std::uint32_t rt)
{
    switch (rs) {
    case 0x00: case 0x02: case 0x03: // MFC1, CFC1, MFHC1
        return Plain(0, Bit(rt));
    case 0x04: case 0x06: case 0x07: // MTC1, CTC1, MTHC1
        return Plain(Bit(rt), 0);
    case 0x08: // BC1F, BC1T and their likely forms
        return BranchOn(0, 0, true, (word >> 17) & 1);
    default:
        return rs >= 0x10 ? Plain(0, 0) : InstructionUse{}; // arithmetic on the FPU's own registers
    }
}

} // namespace

InstructionUse UseOf(std::uint32_t word)
{
    const std::uint32_t rs = (word >> 21) & 31, rt = (word >> 16) & 31, rd = (word >> 11) & 31;
    const std::uint32_t opcode = Opcode(word);
    switch (opcode) {
    case 0x00:
        return Special(word, rs, rt, rd);
    case 0x01:
        return RegImm(rs, rt);
    case J:
        return BranchOn(0, 0, false);
    case JAL:
        return BranchOn(0, Bit(Ra), false);
    case 0x04: case 0x05: // BEQ, BNE
        return BranchOn(Bit(rs) | Bit(rt), 0, true);
    case 0x06: case 0x07: // BLEZ, BGTZ
        return BranchOn(Bit(rs), 0, true);
    case 0x14: case 0x15:
        return BranchOn(Bit(rs) | Bit(rt), 0, true, true);
    case 0x16: case 0x17:
        return BranchOn(Bit(rs), 0, true, true);
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: // ADDI to XORI
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: // LB, LH, LW, LBU, LHU
    case 0x30: // LL
        return Plain(Bit(rs), Bit(rt));
    case LUI:
        return Plain(0, Bit(rt));
    case 0x11:
        return Cop1(word, rs, rt);
    case 0x1C:
        return Special2(word, rs, rt, rd);
    case 0x1F:
        return Special3(word, rs, rt, rd);
    case 0x22: case 0x26: // LWL, LWR merge into rt
        return Plain(Bit(rs) | Bit(rt), Bit(rt));
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: // SB, SH, SWL, SW, SWR
        return Plain(Bit(rs) | Bit(rt), 0);
    case 0x38: // SC
        return Plain(Bit(rs) | Bit(rt), Bit(rt));
    case 0x2F: case 0x33: // CACHE, PREF
    case 0x31: case 0x35: case 0x39: case 0x3D: // LWC1, LDC1, SWC1, SDC1
        return Plain(Bit(rs), 0);
    default:
        return {};
    }
}

} // namespace divevavavozo::mips
