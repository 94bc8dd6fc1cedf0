/*
 * Traces an address from its LUI through the words that complete or reuse it, and finds the data
 * symbol around an address. FollowLui decodes one word at a time against a table of what each
 * register holds; ObjectHolding is a separate search over the scan's objects.
 */
#include "engine/mips/addressuse.h"

#include "engine/elf/sourcereader.h"
#include "engine/mips/instructionuse.h"
#include "engine/mips/opcodes.h"

#include <algorithm>
#include <array>

namespace divevavavozo {

namespace {

// lb, lh, lwl, lw, lbu, lhu, lwr; sb, sh, swl, sw, swr.
constexpr bool IsLoad(std::uint32_t opcode) { return opcode >= 0x20 && opcode <= 0x26; }
constexpr bool IsStore(std::uint32_t opcode) { return opcode >= 0x28 && opcode <= 0x2E && opcode != 0x2C && opcode != 0x2D; }
// A function's use of an address lies close to the LUI that starts it.
constexpr std::uint64_t WordsFollowed = 256;

} // namespace

AddressUse FollowLui(std::span<const std::uint8_t> source, const TextSectionInfo& text, std::uint64_t lui,
                     std::uint64_t end)
{
    AddressUse use;
    SourceReader reader(source);
    reader.Seek(text.FileOffsetOf(lui));
    const std::uint32_t first = reader.ReadU32();
    // By register, the address it holds.
    std::array<std::optional<std::uint32_t>, 32> holds{};
    holds[(first >> 16) & 31] = (first & 0xFFFF) << 16;
    // At most 256 words after the LUI are read, fewer where the caller's range or .text ends
    // first.
    end = std::min({end, text.Words(), lui + 1 + WordsFollowed});
    for (std::uint64_t word = lui + 1; word < end; ++word) {
        reader.Seek(text.FileOffsetOf(word));
        const std::uint32_t value = reader.ReadU32();
        const std::uint32_t opcode = mips::Opcode(value);
        const std::uint32_t base = mips::BaseRegister(value);
        const std::uint32_t rt = (value >> 16) & 31;
        // The low half is signed: 0x08810000 with 0xFFFC gives 0x0880FFFC.
        const auto offset = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
        if (holds[base] && (IsLoad(opcode) || IsStore(opcode) || opcode == mips::ADDIU)) {
            const std::uint32_t address = *holds[base] + offset;
            if (!use.Address)
                use.Address = address;
            // A store writes no general register, so the table stays as it is and the check below
            // can be skipped.
            if (IsStore(opcode)) {
                use.Stores = true;
                continue;
            }
            // A load replaces rt with what memory held, so rt no longer carries an address, even
            // when it was the base.
            holds[rt] = opcode == mips::ADDIU ? std::optional<std::uint32_t>(address) : std::nullopt;
        } else {
            // Any other word forgets the registers it writes.
            const std::uint32_t writes = mips::UseOf(value).Writes;
            for (std::uint32_t reg = 1; reg < 32; ++reg) {
                if ((writes >> reg) & 1)
                    holds[reg].reset();
            }
        }
        if (std::none_of(holds.begin() + 1, holds.end(), [](const auto& held) { return held.has_value(); }))
            break;
    }
    return use;
}

const DataSymbol* ObjectHolding(const ElfScanResult& scan, std::uint32_t address)
{
    const auto& objects = scan.Objects;
    // The search needs the objects sorted by Start.
    auto after = std::upper_bound(objects.begin(), objects.end(), address,
                                  [](std::uint32_t a, const DataSymbol& s) { return a < s.Start; });
    // Objects do not overlap in a sound object; the nearest below is the one.
    if (after == objects.begin())
        return nullptr;
    const DataSymbol& below = *std::prev(after);
    // Start is not above address here, so the unsigned subtraction cannot wrap. End is exclusive:
    // for 0x100 to 0x110, 0x10F is inside and 0x110 is not.
    return address - below.Start < below.End - below.Start ? &below : nullptr;
}

} // namespace divevavavozo
