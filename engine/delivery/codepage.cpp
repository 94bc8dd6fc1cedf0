#include "engine/delivery/codepage.h"

#include "engine/common/platform.h"
#include "engine/common/utf8.h"
#include "engine/delivery/widetext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#endif

namespace divevavavozo {

namespace {

// Eight bytes at a time: the text is mostly ASCII and long.
bool IsAscii(std::string_view text)
{
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        high |= chunk;
    }
    for (; i < text.size(); ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// A piece never ends inside a character.
std::size_t PieceEnd(std::string_view text, std::size_t start)
{
    std::size_t end = std::min(text.size(), start + TextPieceSize);
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

#ifdef _WIN32

std::string EncodePiece(std::string_view piece)
{
    const std::wstring wide = Wide(piece);
    const int wideLength = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, "?", nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, bytes.data(), length, "?", nullptr);
    return bytes;
}

#else

// What one "?" stands for: a character the code page lacks, or a single
// byte that is not UTF-8, so that the bytes after it are kept.
std::size_t ReplacedLength(std::string_view text)
{
    const std::size_t length = Utf8CharacterLength(text);
    return length == 0 ? 1 : length;
}

// For a character set that iconv does not know: only ASCII survives.
std::string AsciiOnly(std::string_view piece)
{
    std::string bytes;
    for (std::size_t i = 0; i < piece.size();) {
        const auto lead = static_cast<unsigned char>(piece[i]);
        bytes += lead < 0x80 ? piece[i] : '?';
        i += ReplacedLength(piece.substr(i));
    }
    return bytes;
}

bool LocaleIsUtf8(const char* codeset)
{
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

std::string EncodePiece(iconv_t converter, std::string_view piece)
{
    std::string bytes;
    char buffer[4096];
    char* in = const_cast<char*>(piece.data());
    std::size_t inLeft = piece.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        bytes.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            bytes += '?';
            const std::size_t skip = ReplacedLength({in, inLeft});
            in += skip;
            inLeft -= skip;
        }
    }
    return bytes;
}

#endif

} // namespace

bool EncodeToCodePage(std::string_view utf8, const ByteSink& sink)
{
#ifndef _WIN32
    const char* codeset = nl_langinfo(CODESET);
    const bool passThrough = LocaleIsUtf8(codeset);
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
#endif
    bool completed = true;
    for (std::size_t start = 0; start < utf8.size() && completed;) {
        const std::size_t end = PieceEnd(utf8, start);
        const std::string_view piece = utf8.substr(start, end - start);
        start = end;
        // Every code page in use as a system code page keeps ASCII as it is,
        // and a UTF-8 locale keeps everything, so it needs no look at all.
#ifdef _WIN32
        const bool kept = IsAscii(piece);
#else
        const bool kept = passThrough || IsAscii(piece);
#endif
        if (kept) {
            completed = sink(piece);
            continue;
        }
#ifdef _WIN32
        completed = sink(EncodePiece(piece));
#else
        if (converter == reinterpret_cast<iconv_t>(-1))
            converter = iconv_open(codeset, "UTF-8");
        completed = sink(converter == reinterpret_cast<iconv_t>(-1) ? AsciiOnly(piece) : EncodePiece(converter, piece));
#endif
    }
#ifndef _WIN32
    if (converter != reinterpret_cast<iconv_t>(-1))
        iconv_close(converter);
#endif
    return completed;
}

} // namespace divevavavozo
