#pragma once

#include <cstddef>
#include <string_view>

namespace divevavavozo {

// Bytes in memory of their own, for a text or a file of many megabytes. On
// Linux the memory is mapped, and grows without a copy. (Huge pages for it
// gave an update of 200,000 blocks nothing measurable.) A move keeps the
// bytes where they are.
class LargeBuffer {
public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&&) = delete;
    LargeBuffer(const LargeBuffer&) = delete;

    // Appends, growing as needed; false when there is not enough memory.
    bool Append(std::string_view bytes);
    // Gives the memory back: the buffer is empty again.
    void Clear();

    std::string_view View() const { return {data_, size_}; }
    // Bytes that fit before the buffer grows, and so may move.
    std::size_t Capacity() const { return capacity_; }

private:
    // Room for at least `capacity` bytes; false when there is not enough memory.
    bool Reserve(std::size_t capacity);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace divevavavozo
