#pragma once

#include "engine/delivery/codepage.h"
#include "engine/update/basicblocks.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace divevavavozo {

// The old program's bytes, read in pieces: from memory, or from its file.
class ProgramBytes {
public:
    virtual ~ProgramBytes() = default;
    // Hands the bytes [at, at + length) to `sink` in pieces; false when the
    // sink stopped or they could not be read.
    virtual bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const = 0;
};

// A program held in memory.
class ProgramText final : public ProgramBytes {
public:
    explicit ProgramText(std::string_view text) : text_(text) {}
    bool Read(std::size_t at, std::size_t length, const std::function<bool(std::string_view)>& sink) const override
    {
        return sink(text_.substr(at, length));
    }

private:
    std::string_view text_;
};

// A new block's text (UTF-8, CR LF) as the program holds it: its line ends
// made the program's, in the code page. The text may come in pieces that
// part no character and no CR LF. False when the sink stopped it.
bool WriteBlockBytes(std::string_view text, std::string_view lineEnd, const ByteSink& sink);

// Whether a new block's text, handed over in order in such pieces, gives the
// bytes of the program's block it would replace. The program's bytes are
// read only as far as the two agree.
class BlockComparison {
public:
    BlockComparison(const ProgramBytes& program, const BlockSpan& old, std::string_view lineEnd)
        : program_(program), at_(old.Start), end_(old.End), lineEnd_(lineEnd)
    {
    }

    void Feed(std::string_view text);
    // Nothing when the program could not be read.
    std::optional<bool> Same() const;

private:
    void Compare(std::string_view text);

    const ProgramBytes& program_;
    std::size_t at_;
    std::size_t end_;
    std::string_view lineEnd_;
    std::size_t fed_ = 0;
    bool same_ = true;
    bool unreadable_ = false;
};

// The same for a text held whole.
std::optional<bool> SameBytes(std::string_view text, std::string_view lineEnd, const ProgramBytes& program,
                              const BlockSpan& old);

} // namespace divevavavozo
