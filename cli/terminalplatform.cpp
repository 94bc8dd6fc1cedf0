/*
 * Connects a run to the terminal: listing lines to standard error, text to standard output, and
 * the time. Listing lines gather in one string and are encoded for the terminal only when written,
 * while the text goes unencoded to a writer with a thread of its own. Both need a last Flush,
 * which writes the rest of the listing and, for the text, also collects the failures.
 */
#include "cli/terminalplatform.h"

#include "engine/delivery/codepage.h"
#include "engine/delivery/filecalls.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace divevavavozo::cli {

namespace {

bool WriteEncoded(std::FILE* stream, std::string_view utf8)
{
    return EncodeToCodePage(utf8, [stream](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    });
}

DateTime FromTm(const std::tm& tm)
{
    // tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace

std::optional<std::time_t> SourceDateEpoch(bool& valid)
{
    valid = true;
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    // strtoll alone would skip leading blanks and take a sign, so the first character must be a
    // digit; "12x" stops short of the end, and too large a number sets errno.
    valid = errno == 0 && *end == '\0' && seconds >= 0 && text[0] >= '0' && text[0] <= '9';
    if (!valid)
        return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

void StderrListing::AppendLine(std::string_view line)
{
    if (!shown_)
        return;
    pending_ += line;
    pending_ += '\n';
    if (pending_.size() >= TextPieceSize)
        Flush();
}

void StderrListing::Flush()
{
    WriteEncoded(stderr, pending_);
    pending_.clear();
}

void StdoutText::Take(std::string_view utf8)
{
    if (!failed_)
        failed_ = !writer_.Write(utf8, true);
}

void StdoutText::TakeOver(TextBuffer& utf8)
{
    if (!failed_)
        failed_ = !writer_.WriteOver(utf8, true);
}

bool StdoutText::Flush()
{
    // The writer's failures are told by Stop, also those before the last
    // piece; a second flush keeps the first failure's cause.
    if (error_ == 0)
        error_ = writer_.Stop();
    // fwrite may leave bytes in the stream's buffer, so a full disk can show only here.
    if (error_ == 0 && std::fflush(stdout) != 0)
        error_ = errno;
    failed_ = failed_ || error_ != 0;
    return !failed_;
}

std::string StdoutText::Why() const
{
    return error_ != 0 ? filecalls::ErrnoText(error_) : std::string("the write failed");
}

DateTime TerminalClock::Now()
{
    std::tm tm{};
    const std::time_t now = fixedUtc_ ? *fixedUtc_ : std::time(nullptr);
#ifdef _WIN32
    fixedUtc_ ? gmtime_s(&tm, &now) : localtime_s(&tm, &now);
#else
    fixedUtc_ ? gmtime_r(&now, &tm) : localtime_r(&now, &tm);
#endif
    return FromTm(tm);
}

} // namespace divevavavozo::cli
