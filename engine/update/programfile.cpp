#include "engine/update/programfile.h"

#include "engine/delivery/filecalls.h"
#include "engine/delivery/utf8path.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace divevavavozo {

namespace {

// Most reads of an update are short and a little past the one before: the
// stretch between two replaced blocks, the first line of the next one. They
// are served from one read of what lies ahead, not a call each.
constexpr std::size_t ReadAhead = std::size_t{4} << 10;

// As large as an object may be; a BASIC program is far smaller.
constexpr std::uint64_t MaxProgramSize = 0x7FFFFFFF;

// A refusal at a line of the program keeps the line as a field of its own,
// for the message to place it as compilers do ("game.bas:12: error: ...").
Failure NothingWrittenTo(const std::string& program, const Failure& why)
{
    if (why.Line > 0)
        return Failure{why.Why + "; nothing was written", why.Line};
    return Failure{"cannot update " + program + ": " + why.Why + "; nothing was written"};
}

} // namespace

Result<ProgramFile> ProgramFile::Open(const std::string& program, std::span<const std::filesystem::path> sources,
                                      ProgramPreview* preview)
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
    // Taken apart as it is read, so that a NUL byte is refused at once.
    BlockFinder finder;
    if (preview) {
        preview->Begin(program, locked->SecondDescriptor());
        finder.TellFound([preview](const BlockSpan& block, std::string_view firstLineEnd) {
            preview->Found(block, firstLineEnd);
        });
    }
    if (auto read = locked->ReadPieces(MaxProgramSize, "it is 2 GiB or larger, which no BASIC program is",
                                       [&finder](std::string_view piece) { return finder.Feed(piece); });
        !read)
        return NothingWrittenTo(program, read.Error());
    auto found = finder.Finish();
    if (!found)
        return NothingWrittenTo(program, found.Error());
    return ProgramFile(program, std::move(*locked), std::move(*found));
}

bool ProgramFile::Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const
{
    if (length > ReadAhead)
        return ReadFile(at, length, sink);
    if (at < aheadStart_ || at + length > aheadStart_ + ahead_.size()) {
        ahead_.clear();
        aheadStart_ = at;
        const std::size_t rest = blocks_.Size - std::min(at, blocks_.Size);
        const bool read = ReadFile(at, std::max(length, std::min(ReadAhead, rest)), [this](std::string_view piece) {
            ahead_.append(piece);
            return true;
        });
        if (!read) {
            ahead_.clear();
            return false;
        }
    }
    return sink(std::string_view(ahead_).substr(at - aheadStart_, length));
}

bool ProgramFile::ReadFile(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const
{
    const bool read = locked_.ReadAt(at, length, buffer_, [&](std::string_view piece) {
        errno = 0;
        return sink(piece);
    });
    // A sink that stopped leaves errno 0.
    if (!read && errno != 0)
        readError_ = errno;
    return read;
}

Failure ProgramFile::NothingWritten(const Failure& why) const
{
    if (readError_ == 0)
        return NothingWrittenTo(program_, why);
    return Failure{"cannot read the program " + program_ + ": " + filecalls::ErrnoText(readError_) +
                   "; nothing was written"};
}

Result<std::vector<std::string>> ProgramFile::Replace(BlockUpdate update, DestinationFile& written)
{
    std::vector<std::string> done = std::move(update.Done);
    if (!update.Changed) {
        done.push_back("nothing in " + program_ + " changes; it was left untouched");
        return done;
    }
    if (auto committed = written.Commit(); !committed)
        return Failure{committed.Why()};
    done.push_back("updated " + program_);
    return done;
}

} // namespace divevavavozo
