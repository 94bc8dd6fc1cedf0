#pragma once

#include "engine/common/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace divevavavozo {

// How large the pieces of a text are: `Early` until `EarlyUpTo` bytes have
// been passed on, then `Later`.
struct PieceSizes {
    std::size_t Later = TextPieceSize;
    std::size_t Early = TextPieceSize;
    std::uint64_t EarlyUpTo = 0;
};

// A whole text of its own, from its first byte: small pieces first.
inline constexpr PieceSizes WholeTextPieces{.Early = EarlyPieceSize, .EarlyUpTo = EarlyPiecesUpTo};

// The BASIC text as the run makes it, passed on to a sink in pieces of about
// TextPieceSize as it grows, so that a large text is never held whole.
class OutputText {
public:
    // Pieces of about `pieceSize` bytes, made in `buffer` first when it is
    // large enough, so that a maker of many texts can reuse its buffers.
    explicit OutputText(TextSink& sink, std::size_t pieceSize = TextPieceSize, TextBuffer buffer = {})
        : OutputText(sink, PieceSizes{.Later = pieceSize, .Early = pieceSize}, std::move(buffer))
    {
    }
    OutputText(TextSink& sink, PieceSizes sizes, TextBuffer buffer = {})
        : sink_(sink), sizes_(sizes), data_(std::move(buffer))
    {
        data_.Prepare(Capacity());
    }

    // Room for `count` bytes (at most MaxRoom) at the end, to be written and
    // then taken in with Advance(); it stays valid until the next Room or
    // Append.
    char* Room(std::size_t count)
    {
        if (size_ + count > data_.Capacity()) {
            PassOn();
            data_.Prepare(Capacity());
        }
        return data_.Data() + size_;
    }

    // Takes in `count` bytes written into the room. Pieces end only here,
    // so never inside a character.
    void Advance(std::size_t count)
    {
        size_ += count;
        if (size_ >= PieceSize())
            PassOn();
    }

    // Text of any length; a name may be megabytes long, and goes on whole.
    void Append(std::string_view text)
    {
        if (text.size() > MaxRoom) {
            PassOn();
            sink_.Take(text);
            passed_ += text.size();
            return;
        }
        std::memcpy(Room(text.size()), text.data(), text.size());
        Advance(text.size());
    }

    // Passes on what is left; the text is complete.
    void Finish() { PassOn(); }

    // Passes on what is held, then a whole piece made elsewhere, whose
    // buffer the sink may keep as with TakeOver.
    void PassOver(TextBuffer& piece)
    {
        PassOn();
        const std::size_t size = piece.View().size();
        sink_.TakeOver(piece);
        passed_ += size;
    }

    // What is not passed on yet, in its buffer, for a maker that hands the
    // end of its text on itself.
    TextBuffer Unpassed() &&
    {
        data_.Resize(size_);
        passed_ += size_;
        size_ = 0;
        return std::move(data_);
    }

    // The bytes taken in so far, passed on or not.
    std::uint64_t Length() const { return passed_ + size_; }

    // Where the notices go that travel beside the text.
    TextSink& Sink() const { return sink_; }

    static constexpr std::size_t MaxRoom = 4096;

private:
    std::size_t PieceSize() const { return passed_ < sizes_.EarlyUpTo ? sizes_.Early : sizes_.Later; }
    std::size_t Capacity() const { return PieceSize() + MaxRoom; }

    // The piece goes on with its buffer, and another comes back, made
    // ready only when more text comes: after the last piece none is. One
    // too small for the pieces from now on goes, or it would cut the next.
    void PassOn()
    {
        if (size_ > 0) {
            data_.Resize(size_);
            sink_.TakeOver(data_);
            data_.Resize(0);
        }
        passed_ += size_;
        size_ = 0;
        if (data_.Capacity() < Capacity())
            data_ = TextBuffer();
    }

    TextSink& sink_;
    PieceSizes sizes_;
    TextBuffer data_;
    std::size_t size_ = 0;
    std::uint64_t passed_ = 0;
};

} // namespace divevavavozo
