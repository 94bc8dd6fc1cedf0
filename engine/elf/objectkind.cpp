#include "engine/elf/objectkind.h"

#include "engine/elf/elfformat.h"

#include <string>

namespace divevavavozo {

namespace {

// The machines a MIPS object is most often mistaken for.
std::string MachineName(std::uint16_t machine)
{
    switch (machine) {
    case 3: return ", Intel 80386";
    case 40: return ", ARM";
    case 62: return ", x86-64";
    case 183: return ", AArch64";
    case 243: return ", RISC-V";
    default: return "";
    }
}

} // namespace

Result<> CheckObjectKind(std::uint16_t type, std::uint16_t machine)
{
    if (machine != elf::EM_MIPS)
        return Failure{"is not a MIPS object (its e_machine is " + std::to_string(machine) + MachineName(machine) + ")",
                       0, DiagnosticKind::NotMips};
    // Its calls are still zeros waiting for the linker, and .text has no address yet.
    if (type == elf::ET_REL)
        return Failure{"is not linked (it is a relocatable object, as gcc -c makes)", 0, DiagnosticKind::NotLinked};
    return {};
}

} // namespace divevavavozo
