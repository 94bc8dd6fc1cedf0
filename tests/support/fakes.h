#pragma once

// Test stand-ins for the platform services of a conversion.

#include "engine/common/platform.h"
#include "tests/support/printers.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::testing {

class RecordingListing final : public ListingPane {
public:
    void Clear() override { Lines.clear(); }
    void AppendLine(std::string_view line) override { Lines.emplace_back(line); }

    std::vector<std::string> Lines;
};

// Drops the lines, for runs timed or checked without their listing.
class DroppingListing final : public ListingPane {
public:
    void Clear() override {}
    void AppendLine(std::string_view) override {}
    bool Shows() const override { return false; }
};

// Keeps the pieces; the text counts as delivered once it is finished, and
// the next piece starts a new one.
class RecordingClipboard final : public TextSink {
public:
    void Take(std::string_view piece) override
    {
        taken_ += piece;
        ++Pieces;
    }
    void Finish() override
    {
        Text = std::move(taken_);
        taken_.clear();
    }

    std::optional<std::string> Text;
    int Pieces = 0;

private:
    std::string taken_;
};

// 5 March 2015, 14:07:09.
class FixedClock final : public Clock {
public:
    DateTime Now() override { return When; }

    DateTime When{2015, 3, 5, 14, 7, 9};
};

struct FakePlatform {
    RecordingListing Listing;
    RecordingClipboard Clip;
    FixedClock Time;

    Platform Seams() { return {Listing, &Clip, Time}; }
    // No clipboard: the text goes to the file alone, as from a terminal.
    Platform WithoutClipboard() { return {Listing, nullptr, Time}; }
};

} // namespace divevavavozo::testing
