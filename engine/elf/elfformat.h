#pragma once

// The parts of the ELF32 format this tool reads and writes, under the names
// the format gives them: offsets of fields within their record, and values.

#include <cstdint>

namespace divevavavozo::elf {

// File header (Elf32_Ehdr).
inline constexpr std::int64_t EI_MAG0 = 0;
inline constexpr std::int64_t EI_CLASS = 4;
inline constexpr std::int64_t EI_DATA = 5;
inline constexpr std::int64_t EI_VERSION = 6;
inline constexpr std::int64_t e_type = 0x10;
inline constexpr std::int64_t e_machine = 0x12;
inline constexpr std::int64_t e_version = 0x14;
inline constexpr std::int64_t e_entry = 0x18;
inline constexpr std::int64_t e_shoff = 0x20;
inline constexpr std::int64_t e_flags = 0x24;
inline constexpr std::int64_t e_ehsize = 0x28;
inline constexpr std::int64_t e_shentsize = 0x2E;
inline constexpr std::int64_t e_shnum = 0x30;
inline constexpr std::int64_t e_shstrndx = 0x32;
inline constexpr std::int64_t FileHeaderSize = 52;

inline constexpr std::uint8_t ElfMagic[4] = {0x7F, 'E', 'L', 'F'};
inline constexpr std::uint8_t ELFCLASS32 = 1;
inline constexpr std::uint8_t ELFDATA2LSB = 1;
inline constexpr std::uint8_t EV_CURRENT = 1;
inline constexpr std::uint16_t ET_REL = 1;
inline constexpr std::uint16_t ET_EXEC = 2;
inline constexpr std::uint16_t EM_MIPS = 8;

// e_flags of a MIPS object: the architecture level, and the compressed
// instruction sets some of its code uses.
inline constexpr std::uint32_t EF_MIPS_ARCH = 0xF0000000;
inline constexpr std::uint32_t E_MIPS_ARCH_1 = 0x00000000;
inline constexpr std::uint32_t E_MIPS_ARCH_2 = 0x10000000;
inline constexpr std::uint32_t E_MIPS_ARCH_3 = 0x20000000;
inline constexpr std::uint32_t E_MIPS_ARCH_4 = 0x30000000;
inline constexpr std::uint32_t E_MIPS_ARCH_5 = 0x40000000;
inline constexpr std::uint32_t E_MIPS_ARCH_32 = 0x50000000;
inline constexpr std::uint32_t E_MIPS_ARCH_64 = 0x60000000;
inline constexpr std::uint32_t E_MIPS_ARCH_32R2 = 0x70000000;
inline constexpr std::uint32_t E_MIPS_ARCH_64R2 = 0x80000000;
inline constexpr std::uint32_t E_MIPS_ARCH_32R6 = 0x90000000;
inline constexpr std::uint32_t E_MIPS_ARCH_64R6 = 0xA0000000;
inline constexpr std::uint32_t EF_MIPS_ARCH_ASE_M16 = 0x04000000;
inline constexpr std::uint32_t EF_MIPS_MICROMIPS = 0x02000000;

// Section header (Elf32_Shdr).
inline constexpr std::int64_t sh_name = 0;
inline constexpr std::int64_t sh_type = 4;
inline constexpr std::int64_t sh_flags = 8;
inline constexpr std::int64_t sh_addr = 12;
inline constexpr std::int64_t sh_offset = 16;
inline constexpr std::int64_t sh_size = 20;
inline constexpr std::int64_t sh_link = 24;
inline constexpr std::int64_t sh_info = 28;
inline constexpr std::int64_t sh_addralign = 32;
inline constexpr std::int64_t sh_entsize = 36;
inline constexpr std::int64_t SectionHeaderSize = 40;

inline constexpr std::uint32_t SHT_PROGBITS = 1;
inline constexpr std::uint32_t SHT_SYMTAB = 2;
inline constexpr std::uint32_t SHT_STRTAB = 3;
inline constexpr std::uint32_t SHT_NOBITS = 8;
inline constexpr std::uint32_t SHT_REL = 9;
inline constexpr std::uint32_t SHF_WRITE = 1;
inline constexpr std::uint32_t SHF_ALLOC = 2;
inline constexpr std::uint32_t SHF_EXECINSTR = 4;

// Symbol (Elf32_Sym).
inline constexpr std::int64_t st_name = 0;
inline constexpr std::int64_t st_value = 4;
inline constexpr std::int64_t st_size = 8;
inline constexpr std::int64_t st_info = 12;
inline constexpr std::int64_t st_other = 13;
inline constexpr std::int64_t st_shndx = 14;
inline constexpr std::int64_t SymbolSize = 16;

inline constexpr std::uint8_t STB_LOCAL = 0;
inline constexpr std::uint8_t STB_GLOBAL = 1;
inline constexpr std::uint8_t STB_WEAK = 2;
inline constexpr std::uint8_t STT_OBJECT = 1;
inline constexpr std::uint8_t STT_FUNC = 2;

// st_other of a MIPS function: the instruction set its code is in.
inline constexpr std::uint8_t STO_MIPS_ISA = 0xC0;
inline constexpr std::uint8_t STO_MIPS16 = 0xF0;
inline constexpr std::uint8_t STO_MICROMIPS = 0x80;

// Relocation without addend (Elf32_Rel) and the MIPS types this tool tells apart.
inline constexpr std::int64_t r_offset = 0;
inline constexpr std::int64_t r_info = 4;
inline constexpr std::int64_t RelSize = 8;
inline constexpr std::uint16_t SHN_LORESERVE = 0xFF00;

inline constexpr std::uint8_t R_MIPS_HI16 = 5;
inline constexpr std::uint8_t R_MIPS_LO16 = 6;
// The relocations of MIPS16e and microMIPS code, which apply to its halfwords.
inline constexpr std::uint8_t R_MIPS16_FIRST = 100;
inline constexpr std::uint8_t R_MICROMIPS_LAST = 174;

// ELF32_ST_INFO
constexpr std::uint8_t SymbolInfo(std::uint8_t binding, std::uint8_t type)
{
    return static_cast<std::uint8_t>((binding << 4) | type);
}

} // namespace divevavavozo::elf
