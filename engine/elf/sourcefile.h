#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace divevavavozo {

// The largest object the signed 32-bit offsets of the format can address.
inline constexpr std::int64_t MaxSourceSize = 0x7FFFFFFF;

// The whole source in memory.
class SourceBytes {
public:
    std::span<const std::uint8_t> View() const { return {data_.get(), size_}; }

private:
    struct Release {
        void operator()(std::uint8_t* data) const;
    };

    friend std::optional<std::string> LoadSourceFile(const std::string& path, SourceBytes& bytes);
    std::unique_ptr<std::uint8_t[], Release> data_;
    std::size_t size_ = 0;
};

// Reads the whole file (path in UTF-8) into `bytes`. Gives the cause when it
// cannot.
std::optional<std::string> LoadSourceFile(const std::string& path, SourceBytes& bytes);

} // namespace divevavavozo
