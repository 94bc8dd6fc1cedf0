#pragma once

#include "engine/common/result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace divevavavozo {

// The largest object this tool reads: 2 GiB less a byte, far beyond any
// program memory.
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

    friend Result<SourceBytes> LoadSourceFile(const std::string& path);
    friend Result<SourceBytes> LoadSourceStream(std::FILE* stream);
    std::unique_ptr<std::uint8_t[], Release> data_;
    std::size_t size_ = 0;
};

// Reads the whole file (path in UTF-8), or says why it cannot.
Result<SourceBytes> LoadSourceFile(const std::string& path);

// Reads the stream (a pipe, say) to its end, or says why it cannot; an empty
// stream fails too: a tool before it in a pipe failed.
Result<SourceBytes> LoadSourceStream(std::FILE* stream);

// The file at `path`, or standard input for StandardInputPath.
Result<SourceBytes> LoadSource(const std::string& path);

// How the listing and the messages name the source at `path`.
std::string SourceName(const std::string& path);

// The file that the source at `path` is read from, to tell whether a
// destination would replace it: for standard input the file it is
// redirected from, where the system shows it.
std::filesystem::path SourceFile(const std::string& path);

} // namespace divevavavozo
