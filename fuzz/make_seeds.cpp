// Writes the fuzzer's seed corpus into the folder given as the argument:
// small objects that reach every branch of the conversion, and their damaged
// variants, so the fuzzer starts from the shapes that matter.

#include "tests/support/elfwriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace divevavavozo::testing;
namespace elf = divevavavozo::elf;

constexpr std::uint32_t Base = 0x9D000000;
constexpr std::size_t TextHeader = 1; // the first added section

// Encodes a MIPS jal: the opcode in the top six bits, the target's word index in the other 26. For
// Base + 16, 0x9D000010 shifted is 0x27400004, masked 0x03400004, and the result 0x0F400004. The
// target's top four bits are lost, since the processor takes them from the address of the delay
// slot.
std::uint32_t Call(std::uint32_t target)
{
    return 0x0C000000u | ((target >> 2) & 0x03FFFFFFu);
}

// The symbol offsets follow the ten words by hand, so a word put in between shifts them. The
// helper at 0 calls foo at 16, _hidden at 20 marks the call back to the helper, and the object
// symbol at 24 lies in the middle of the code.
ElfWriter Program()
{
    return ElfWriter()
        .Text(Base, {0x27BDFFF8, Call(Base + 16), 0, 0x03E00008, 0x27BDFFE8, Call(Base), 0x03E00008, 0, 0, 0})
        .Function("helper", Base, LocalFunction)
        .Function("foo", Base + 16)
        .Function("_hidden", Base + 20)
        .Function("table", Base + 24, GlobalObject)
        .Function("main", Base + 28);
}

// Patches a well-formed Program. Build fills the layout with the places of the object's parts, so
// a damage finds its field without fixed offsets.
Bytes Damaged(const std::function<void(Bytes&, const ElfLayout&)>& damage)
{
    ElfLayout layout;
    Bytes bytes = Program().Build(&layout);
    damage(bytes, layout);
    return bytes;
}

// Takes bytes where Text takes words, so that the section's size need not be a multiple of four.
Bytes WithBytes(std::uint32_t textAddress, Bytes text)
{
    return ElfWriter().Section(".text", textAddress, std::move(text)).Function("foo", textAddress).Build();
}

// Each name becomes a file name, so it must be unique: a repeated one would overwrite the earlier
// seed.
std::vector<std::pair<const char*, Bytes>> Seeds()
{
    return {
        {"program", Program().Build()},
        {"main_first", ElfWriter().Text(Base, {1, 2, 3}).Function("main", Base).Function("foo", Base + 8).Build()},
        {"main_only", ElfWriter().Text(Base, {1, 2}).Function("main", Base).Build()},
        {"odd_address", ElfWriter().Text(Base, {1, 2, 3}).Function("foo", Base + 2).Build()},
        {"outside_text", ElfWriter().Text(Base, {1, 2}).Function("foo", Base + 0x100000).Build()},
        {"far_call", ElfWriter().Text(Base, {Call(Base + 0xFFFF0)}).Function("foo", Base).Build()},
        {"two_text", ElfWriter().Section(".text", Base, {1, 2, 3, 4}).Section(".text", Base + 64, {5, 6, 7, 8}).Build()},
        {"relocated_data",
         ElfWriter()
             .Text(Base, {0x3C029D01, 0x24428100, 0x03E00008, 0x90420000, 0x10000001, 0x3C049D01, 0x24848104, 0})
             .Section(".rodata", 0x9D008100, {1, 2, 3, 4, 5, 6, 7, 8})
             .Function("foo", Base)
             .Function("bar", Base + 16)
             .Relocations(".text", {{Base, elf::R_MIPS_HI16, ".rodata"},
                                    {Base + 4, elf::R_MIPS_LO16, ".rodata"},
                                    {Base + 20, elf::R_MIPS_HI16, ".rodata"},
                                    {Base + 24, elf::R_MIPS_LO16, ".rodata"}})
             .Build()},
        {"text_10_bytes", WithBytes(Base, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"text_3_bytes", WithBytes(Base, {1, 2, 3})},
        {"text_empty", WithBytes(Base, {})},
        {"no_text", ElfWriter().Function("foo", Base).Build()},
        {"no_symtab", ElfWriter().Text(Base, {1}).WithoutSymtab().Build()},
        {"no_strtab", ElfWriter().Text(Base, {1}).Function("foo", Base).WithoutStrtab().Build()},
        {"not_mips", ElfWriter().Text(Base, {1}).Function("foo", Base).Machine(40).Build()},
        {"name_at_end", Damaged([](Bytes& b, const ElfLayout& l) {
             // The strings' offset plus this name offset is the file's size, so the name starts
             // just past the last byte.
             PutU32(b, l.Symbol(2) + elf::st_name, static_cast<std::uint32_t>(b.size() - l.StringsOffset));
         })},
        {"strings_without_zero", Damaged([](Bytes& b, const ElfLayout& l) {
             // Setting one bit in every byte up to the section headers leaves no zero there to end
             // a name.
             for (std::size_t at = l.StringsOffset; at < l.SectionHeaders; ++at)
                 b[at] |= 0x40;
         })},
        {"section_table_negative", Damaged([](Bytes& b, const ElfLayout&) { PutU32(b, elf::e_shoff, 0x80000000); })},
        {"headers_65535_of_size_0", Damaged([](Bytes& b, const ElfLayout&) {
             // 65535 headers of size 0 take 0 bytes in all, so a check of the table's total size
             // alone would let them pass.
             PutU16(b, elf::e_shentsize, 0);
             PutU16(b, elf::e_shnum, 0xFFFF);
         })},
        {"text_offset_near_4g", Damaged([](Bytes& b, const ElfLayout& l) {
             // Adding the text's 40 bytes gives 0x100000024, which wraps to 0x24 in 32 bits and
             // then looks like an end within the file.
             PutU32(b, l.SectionHeader(TextHeader) + elf::sh_offset, 0xFFFFFFFC);
         })},
        {"text_size_near_2g", Damaged([](Bytes& b, const ElfLayout& l) {
             // The largest multiple of four that a signed 32-bit number holds, so neither a sign
             // check nor an alignment check rejects it.
             PutU32(b, l.SectionHeader(TextHeader) + elf::sh_size, 0x7FFFFFFC);
         })},
        {"symbols_before_the_file", Damaged([](Bytes& b, const ElfLayout& l) {
             // Read as a signed number this is -4, four bytes before the file's start.
             PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_offset, 0xFFFFFFFC);
         })},
        {"symbols_2_to_the_28", Damaged([](Bytes& b, const ElfLayout& l) {
             // At 16 bytes a symbol this makes 0x0FFFFFFF entries, one short of 2 to the 28th.
             PutU32(b, l.SectionHeader(l.SymtabIndex) + elf::sh_size, 0xFFFFFFF0);
         })},
        {"truncated", [] {
             // The headers in the half that stays still describe the whole object.
             Bytes bytes = Program().Build();
             bytes.resize(bytes.size() / 2);
             return bytes;
         }()},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // Creates missing parents too and accepts a folder that already exists.
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : Seeds()) {
        // Binary mode keeps Windows from writing a 0x0A byte as CR LF.
        std::ofstream out(folder / (std::string(name) + ".elf"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that did not open fails here as well, since writing to it leaves the stream
        // failed. The seeds written before stay in the folder.
        if (!out) {
            std::fprintf(stderr, "cannot write the seed %s\n", name);
            return 1;
        }
    }
    return 0;
}
