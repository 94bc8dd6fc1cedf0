/*
 * Finds control characters in UTF-8 text and writes them as visible escapes. A fast scan finds the
 * first one, the text before it is copied whole, and only the rest is handled byte by byte.
 */
#include "engine/common/controlsshown.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace divevavavozo {

namespace {

bool IsC0OrDel(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

bool IsC1At(std::string_view text, std::size_t i)
{
    // C2 also starts ordinary characters, so the second byte decides: C2 85 is a control, C2 A9 is
    // not. A C2 that ends the text is not one either.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

void AppendEscape(std::string& to, unsigned char byte)
{
    switch (byte) {
    case '\n':
        to += "\\n";
        return;
    case '\r':
        to += "\\r";
        return;
    case '\t':
        to += "\\t";
        return;
    default:
        break;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    to += escape;
}

} // namespace

std::size_t FirstControl(std::string_view text)
{
    // Eight bytes at a time while none is below 0x20, DEL or C2: a run may
    // tell a hundred thousand sentences.
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t Highs = 0x8080808080808080u;
    // Nonzero when a byte of v is zero: taking 1 from 00 sets its high bit, and ~v rules out bytes
    // that had it already. XOR with a repeated byte turns each match into 00.
    const auto zeroIn = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        // This may stop too early, as any C2 does, but misses no control; the loop below decides,
        // and also takes the last bytes, fewer than eight.
        if (((chunk - Ones * 0x20) & ~chunk & Highs) | zeroIn(chunk ^ (Ones * 0x7F)) | zeroIn(chunk ^ (Ones * 0xC2)))
            break;
    }
    for (; i < text.size(); ++i) {
        if (IsC0OrDel(static_cast<unsigned char>(text[i])) || IsC1At(text, i))
            return i;
    }
    return std::string_view::npos;
}

void AppendShowingControls(std::string& to, std::string_view text)
{
    // Almost every text holds none, and goes on whole.
    std::size_t i = FirstControl(text);
    // With npos the whole text is appended and the loop does not run.
    to.append(text.substr(0, i));
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsC1At(text, i)) {
            AppendEscape(to, byte);
            // Steps over the second byte, so that C2 85 comes out once, as \xC2\x85.
            AppendEscape(to, static_cast<unsigned char>(text[++i]));
        } else if (IsC0OrDel(byte)) {
            AppendEscape(to, byte);
        } else {
            to += text[i];
        }
    }
}

std::string ShowingControls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    AppendShowingControls(shown, text);
    return shown;
}

} // namespace divevavavozo
