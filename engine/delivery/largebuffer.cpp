/*
 * Keeps a growing run of bytes in one block: Append asks Reserve for room when the free tail is
 * too short, and Clear, which the destructor also runs, gives the block back.
 */
#include "engine/delivery/largebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace divevavavozo {

namespace {

constexpr std::size_t Granule = std::size_t{2} << 20; // the least it grows by

std::size_t Rounded(std::size_t size)
{
    // Rounds up to whole granules: 1 byte gives 2 MiB, 2 MiB and 1 byte give 4 MiB.
    return (size + Granule - 1) / Granule * Granule;
}

} // namespace

LargeBuffer::~LargeBuffer()
{
    Clear();
}

void LargeBuffer::Clear()
{
    if (!data_)
        return;
#ifdef __linux__
    ::munmap(data_, capacity_);
#else
    std::free(data_);
#endif
    data_ = nullptr;
    size_ = capacity_ = 0;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_)
{
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

bool LargeBuffer::Reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return true;
    const std::size_t rounded = Rounded(capacity);
#ifdef __linux__
    void* grown = data_ ? ::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed growth leaves the old block and its bytes valid, so the members change only after
    // this check.
    if (grown == MAP_FAILED)
        return false;
#else
    void* grown = std::realloc(data_, rounded);
    if (!grown)
        return false;
#endif
    data_ = static_cast<char*>(grown);
    capacity_ = rounded;
    return true;
}

bool LargeBuffer::Append(std::string_view bytes)
{
    // At least doubling keeps growths rare over many small appends: full at 2 MiB, one more byte
    // asks for 4 MiB.
    if (bytes.size() > capacity_ - size_ && !Reserve(std::max(size_ + bytes.size(), capacity_ * 2)))
        return false;
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

} // namespace divevavavozo
