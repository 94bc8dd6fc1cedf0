#include "engine/update/programfile.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/utf8path.h"
#include "engine/update/programreading.h"

#include <cstdint>

namespace divevavavozo {

namespace {

// As large as an object may be; a BASIC program is far smaller.
constexpr std::uint64_t MaxProgramSize = 0x7FFFFFFF;

// A refusal at a line of the program keeps the line as a field of its own,
// for the message to place it as compilers do ("game.bas:12: error: ...").
Failure NothingWrittenTo(const Failure& why)
{
    if (why.Line > 0)
        return Failure{why.Why + "; nothing was written", why.Line};
    return Failure{"cannot be updated: " + why.Why + "; nothing was written"};
}

} // namespace

Result<ProgramFile> ProgramFile::Open(const std::string& program, std::span<const std::filesystem::path> sources)
{
    const auto path = PathFromUtf8(program);
    for (const auto& source : sources) {
        std::error_code error;
        if (std::filesystem::equivalent(source, path, error))
            return Failure{"the program is the source object itself; it was kept and nothing was written"};
    }
    // Its bytes are to be replaced, which a stream such as /dev/stdout cannot be.
    if (filecalls::IsWrittenInPlace(path))
        return Failure{"cannot be updated: it is not a regular file; nothing was written"};
    auto locked = LockedFile::Open(path);
    if (!locked)
        return Failure{"cannot be read: " + locked.Why()};
    // Taken apart as it is read, so that a NUL byte is refused at once.
    ProgramReading reading;
    const auto read =
        locked->ReadPieces(MaxProgramSize, "it is 2 GiB or larger, which no BASIC program is",
                           [&](std::string_view piece) { return reading.Add(piece); });
    if (auto takenApart = reading.TakenApart(); !takenApart)
        return NothingWrittenTo(takenApart.Error());
    if (!read)
        return NothingWrittenTo(read.Error());
    auto found = reading.Blocks();
    if (!found)
        return NothingWrittenTo(found.Error());
    return ProgramFile(program, std::move(*locked), reading.TakeBytes(), std::move(*found));
}

Failure ProgramFile::NothingWritten(const Failure& why) const
{
    return NothingWrittenTo(why);
}

Result<std::vector<std::string>> ProgramFile::Replace(BlockUpdate update, DestinationFile& written)
{
    Result<void> committed;
    if (update.Changed)
        committed = written.Commit();
    // After the rename the lock is on the file replaced.
    LockedFile::DropBeside(std::move(*locked_));
    locked_.reset();
    if (!committed)
        return Failure{committed.Why()};
    std::vector<std::string> done = std::move(update.Done);
    done.push_back(update.Changed ? "updated " + program_
                                  : "nothing in " + program_ + " changes; it was left untouched");
    return done;
}

} // namespace divevavavozo
