#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace divevavavozo {

// The BASIC text as the run makes it. It is kept whole for the clipboard;
// when only a file needs it, it is passed on in pieces instead, so a large
// text never has to be held in memory.
class OutputText {
public:
    using PieceSink = std::function<void(std::string_view piece)>;

    // Without a sink the whole text is kept.
    explicit OutputText(PieceSink pieces = {}) : pieces_(std::move(pieces)) {}

    // Room for `count` bytes at the end, to be written and then taken in
    // with Advance(); it stays valid until the next Room or Append.
    char* Room(std::size_t count)
    {
        if (size_ + count > capacity_)
            Grow(count);
        return data_.get() + size_;
    }

    // Takes in `count` bytes written into the room. Pieces end only here,
    // so never inside a character.
    void Advance(std::size_t count)
    {
        size_ += count;
        if (pieces_ && size_ >= PieceSize)
            PassOn();
    }

    void Append(std::string_view text)
    {
        std::memcpy(Room(text.size()), text.data(), text.size());
        Advance(text.size());
    }

    // Room for about `bytes` more when the text is kept whole.
    void Reserve(std::size_t bytes)
    {
        if (size_ + bytes > capacity_)
            Grow(pieces_ ? PieceSize + 4096 : bytes);
    }

    // Passes on what is left; the text is complete.
    void Finish()
    {
        if (pieces_)
            PassOn();
    }

    // The whole text, when it is kept.
    std::string_view Text() const { return {data_.get(), size_}; }

private:
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;

    void Grow(std::size_t count)
    {
        const std::size_t capacity = std::max(size_ + count, 2 * capacity_);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0)
            std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    void PassOn()
    {
        pieces_(Text());
        size_ = 0;
    }

    PieceSink pieces_;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace divevavavozo
