#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace divevavavozo {

// The largest object the signed 32-bit offsets of the format can address.
inline constexpr std::int64_t MaxSourceSize = 0x7FFFFFFF;

// The source path that stands for standard input, as with GNU tools.
inline constexpr std::string_view StandardInputPath = "-";

// The whole source in memory.
class SourceBytes {
public:
    std::span<const std::uint8_t> View() const { return {data_.get(), size_}; }

private:
    struct Release {
        void operator()(std::uint8_t* data) const;
    };

    friend std::optional<std::string> LoadSourceFile(const std::string& path, SourceBytes& bytes);
    friend std::optional<std::string> LoadSourceStream(std::FILE* stream, SourceBytes& bytes);
    std::unique_ptr<std::uint8_t[], Release> data_;
    std::size_t size_ = 0;
};

// Reads the whole file (path in UTF-8) into `bytes`. Gives the cause when it
// cannot.
std::optional<std::string> LoadSourceFile(const std::string& path, SourceBytes& bytes);

// Reads the stream (a pipe, say) to its end into `bytes`. Gives the cause
// when it cannot, or when it is empty: a tool before it in a pipe failed.
std::optional<std::string> LoadSourceStream(std::FILE* stream, SourceBytes& bytes);

// The file at `path`, or standard input for StandardInputPath.
std::optional<std::string> LoadSource(const std::string& path, SourceBytes& bytes);

// How the listing and the messages name the source at `path`.
std::string SourceName(const std::string& path);

// The file that the source at `path` is read from, to tell whether a
// destination would replace it: for standard input the file it is
// redirected from, where the system shows it.
std::filesystem::path SourceFile(const std::string& path);

} // namespace divevavavozo
