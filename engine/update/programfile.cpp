#include "engine/update/programfile.h"

#include "engine/common/platform.h"
#include "engine/delivery/destinationfile.h"
#include "engine/delivery/filecalls.h"
#include "engine/delivery/lockedfile.h"
#include "engine/delivery/utf8path.h"
#include "engine/update/basicblocks.h"

#include <cstdint>
#include <system_error>

namespace divevavavozo {

namespace {

// As large as an object may be; a BASIC program is far smaller.
constexpr std::uint64_t MaxProgramSize = 0x7FFFFFFF;

// Refused as soon as the piece that holds one is read.
Result<void> HoldsNoNul(std::string_view read, std::size_t pieceStart)
{
    const std::size_t nul = read.find('\0', pieceStart);
    if (nul == std::string_view::npos)
        return {};
    return Failure{"a NUL byte, which no BASIC text holds", LineOf(read, nul)};
}

// The line stays a field of its own too, for a message that shows it apart.
Failure NothingWritten(const std::string& program, const Failure& why)
{
    const std::string line = why.Line > 0 ? "line " + std::to_string(why.Line) + ": " : "";
    return Failure{"cannot update " + program + ": " + line + why.Why + "; nothing was written", why.Line};
}

} // namespace

Result<ProgramFile> ProgramFile::Open(const std::string& program, std::span<const std::filesystem::path> sources)
{
    const auto path = PathFromUtf8(program);
    for (const auto& source : sources) {
        std::error_code error;
        if (std::filesystem::equivalent(source, path, error))
            return Failure{"the program " + program + " is the source object itself; it was kept and nothing was written"};
    }
    // Its bytes are to be replaced, which a stream such as /dev/stdout cannot be.
    if (filecalls::IsWrittenInPlace(path))
        return Failure{"cannot update " + program + ": it is not a regular file; nothing was written"};
    auto locked = LockedFile::Open(path);
    if (!locked)
        return Failure{"cannot read the program " + program + ": " + locked.Why()};
    auto read = locked->ReadAll(
        MaxProgramSize, "it is 2 GiB or larger, which no BASIC program is",
        [](std::string_view soFar, std::uint64_t at) { return HoldsNoNul(soFar, static_cast<std::size_t>(at)); });
    if (!read)
        return NothingWritten(program, read.Error());

    ProgramFile file(program, std::move(*locked), std::move(*read));
    auto found = FindBlocks(file.bytes_.View());
    if (!found)
        return NothingWritten(program, found.Error());
    file.blocks_ = std::move(*found);
    return file;
}

Result<std::vector<std::string>> ProgramFile::Update(std::span<const NewBlock> blocks)
{
    auto update = UpdateBlocks(bytes_.View(), blocks_, blocks);
    if (!update)
        return NothingWritten(program_, update.Error());
    std::vector<std::string> done = std::move(update->Done);
    if (!update->Changed) {
        done.push_back("nothing in " + program_ + " changes; it was left untouched");
        return done;
    }
    DestinationFile destination(program_, {});
    // Gathered into pieces of the usual size: a handoff to the writer thread
    // for each of thousands of small stretches would cost more than the copy.
    std::string gathered;
    WriteUpdatedProgram(*update, bytes_.View(), blocks, [&](std::string_view piece, bool) {
        gathered.append(piece);
        if (gathered.size() >= TextPieceSize) {
            destination.WriteEncoded(gathered);
            gathered.clear();
        }
        return true;
    });
    destination.WriteEncoded(gathered);
    if (auto committed = destination.Commit(); !committed)
        return Failure{committed.Why()};
    done.push_back("updated " + program_);
    return done;
}

} // namespace divevavavozo
