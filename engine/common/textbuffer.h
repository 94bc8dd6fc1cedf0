#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace divevavavozo {

// A piece of text in memory of its own that its maker writes in place and
// may hand on whole, so that a large text travels without being copied.
// Growing keeps nothing: a buffer is filled from its start. It starts on a
// page: the system copies a file's bytes into a buffer that begins a few
// bytes into a page (as a large allocation does) several times slower, as
// the copy's loads and stores then seem to overlap.
class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(TextBuffer&& other) noexcept { Swap(other); }
    TextBuffer& operator=(TextBuffer&& other) noexcept
    {
        TextBuffer taken(std::move(other));
        Swap(taken);
        return *this;
    }
    void Swap(TextBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }
    friend void swap(TextBuffer& a, TextBuffer& b) noexcept { a.Swap(b); }

    // Room for `capacity` bytes; the size is then 0.
    void Prepare(std::size_t capacity)
    {
        if (capacity > capacity_) {
            data_.reset(static_cast<char*>(::operator new[](capacity, PageAlignment)));
            capacity_ = capacity;
        }
        size_ = 0;
    }
    void Assign(std::string_view bytes)
    {
        Prepare(bytes.size());
        if (!bytes.empty())
            std::memcpy(data_.get(), bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    char* Data() { return data_.get(); }
    std::size_t Capacity() const { return capacity_; }
    void Resize(std::size_t size) { size_ = size; } // at most the capacity
    std::string_view View() const { return {data_.get(), size_}; }

private:
    static constexpr std::align_val_t PageAlignment{4096};
    struct Release {
        void operator()(char* data) const { ::operator delete[](data, PageAlignment); }
    };
    std::unique_ptr<char[], Release> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace divevavavozo
