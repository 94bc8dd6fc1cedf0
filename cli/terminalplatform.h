#pragma once

#include "engine/common/platform.h"
#include "engine/delivery/piecewriter.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace divevavavozo::cli {

// Listing lines on standard error, in the terminal's character set, when
// they are to be shown (-l). They are written in large pieces, because a
// long listing written line by line takes seconds; Flush() writes what is
// left.
class StderrListing final : public ListingPane {
public:
    explicit StderrListing(bool shown) : shown_(shown) {}
    void Clear() override {}
    void AppendLine(std::string_view line) override;
    bool Shows() const override { return shown_; }
    void Flush();

private:
    bool shown_;
    std::string pending_;
};

// Without an output file the text is the program's standard output, bytes as
// the file would hold them, written as it is made; a terminal has no
// clipboard.
class StdoutText final : public TextSink {
public:
    void Take(std::string_view utf8) override;
    void TakeOver(TextBuffer& utf8) override;
    bool MeetsDiagnostics() const override { return true; }
    // The text is whole: out before any message, which may share its stream.
    void Finish() override { Flush(); }
    // Writes out what is queued; true when every piece reached the stream.
    bool Flush();
    // Why a piece did not: the system's words for the first failure.
    std::string Why() const;

private:
    bool failed_ = false;
    int error_ = 0; // errno of the first failure, 0 when unknown
    // On a thread of its own, as a destination file is: a large text is
    // written while the next piece is made.
    PieceWriter writer_{[](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    }};
};

// A fixed moment shown in UTC (SOURCE_DATE_EPOCH, for reproducible builds),
// or else the local clock.
class TerminalClock final : public Clock {
public:
    explicit TerminalClock(std::optional<std::time_t> fixedUtc) : fixedUtc_(fixedUtc) {}
    DateTime Now() override;

private:
    std::optional<std::time_t> fixedUtc_;
};

// SOURCE_DATE_EPOCH as seconds since 1970: nothing when unset, false in
// `valid` when set to anything but a whole number of seconds.
std::optional<std::time_t> SourceDateEpoch(bool& valid);

} // namespace divevavavozo::cli
