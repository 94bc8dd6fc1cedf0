#pragma once

#include "engine/common/diagnostic.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace divevavavozo {

// Warnings of one kind, each given in full up to a limit and then counted,
// so that an object full of them gives a readable listing, not a flood.
class LimitedWarnings {
public:
    LimitedWarnings(Diagnostics& warnings, DiagnosticKind kind, std::string_view rest)
        : warnings_(warnings), kind_(kind), rest_(rest)
    {
    }

    // `text` makes the warning's text, only when it is still given in full.
    template <typename Text>
    void Add(Text text)
    {
        if (++count_ <= Named)
            Push(text());
    }

    void Summarise() const
    {
        if (count_ > Named)
            Push("and " + std::to_string(count_ - Named) + " more " + rest_);
    }

private:
    void Push(std::string text) const
    {
        warnings_.emplace_back(kind_, std::move(text));
    }

    static constexpr std::uint64_t Named = 100;
    Diagnostics& warnings_;
    DiagnosticKind kind_;
    std::string rest_;
    std::uint64_t count_ = 0;
};

} // namespace divevavavozo
