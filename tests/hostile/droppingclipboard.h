#pragma once

// A clipboard that wants no text, as the command line's when it writes a
// file: the run then streams the text into the destination piece by piece.

#include "common.h"

namespace divevavavozo::testing {

class DroppingClipboard final : public Clipboard {
public:
    void SetText(std::string_view) override { ++Calls; }
    bool WantsText() const override { return false; }

    int Calls = 0;
};

} // namespace divevavavozo::testing
