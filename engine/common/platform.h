#pragma once

// The services a run is given by its front end: where the listing lines go,
// where the text goes besides the destination file, and the clock.

#include "engine/common/textbuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace divevavavozo {

// The text travels to its sinks in pieces of about this size, so that a large
// text is never held whole on the way.
inline constexpr std::size_t TextPieceSize = std::size_t{1} << 20;
// A text's first pieces, up to EarlyPiecesUpTo, may be smaller, and a file's
// writer writes such pieces itself: a small text then fills one buffer again
// and again instead of fresh memory for its whole length, which the system
// must clear page by page, and needs no thread.
inline constexpr std::size_t EarlyPieceSize = std::size_t{64} << 10;
inline constexpr std::size_t EarlyPiecesUpTo = std::size_t{512} << 10;

// Where listing lines go: the window's pane, a terminal, or a test.
class ListingPane {
public:
    virtual ~ListingPane() = default;
    virtual void Clear() = 0;
    virtual void AppendLine(std::string_view line) = 0;
    // False when the lines go nowhere, so that a run need not make them.
    virtual bool Shows() const { return true; }
};

// Takes the BASIC text (UTF-8) in order, piece by piece; Finish() says it is
// complete. A run that refuses its source hands it nothing. A piece never
// parts a character or a line end. Beside the text the sink is told where
// its blocks lie, for a sink that puts them into a program as they come.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Take(std::string_view piece) = 0;
    // The same for a piece whose buffer the sink may keep, leaving one of its
    // own in its place, so that the bytes need not be copied.
    virtual void TakeOver(TextBuffer& piece) { Take(piece.View()); }
    virtual void Finish() {}
    // Before any of the text: the names of its blocks, in order.
    virtual void BlockNames(std::span<const std::string_view> /*names*/) {}
    // Where the block of that index starts in the text (a count of bytes
    // from the text's first), told before the piece that holds that byte.
    virtual void BlockStarts(std::size_t /*index*/, std::uint64_t /*at*/) {}
    // Where it ends, without its last line's line end, told before any piece
    // that holds a byte after it.
    virtual void BlockEnds(std::size_t /*index*/, std::uint64_t /*at*/) {}
    // Whether the text goes where the diagnostics may go too (standard
    // output beside standard error), so that they must wait until it is out.
    virtual bool MeetsDiagnostics() const { return false; }
};

class DiagnosticReceiver;

struct DateTime {
    int Year = 1970;
    int Month = 1; // 1 to 12
    int Day = 1;
    int Hour = 0; // 0 to 23
    int Minute = 0;
    int Second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() = 0;
};

struct Platform {
    ListingPane& Listing;
    // Takes the text besides the destination file: the clipboard, or standard
    // output; none from a terminal writing a file.
    TextSink* TextReceiver;
    Clock& Time;
    // Takes each diagnostic as it is reported, for a front end that writes
    // them out at once; the run then keeps none of them. Without one the
    // run's report keeps them all.
    DiagnosticReceiver* Problems = nullptr;
};

} // namespace divevavavozo
