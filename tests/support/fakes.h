#pragma once

// Test stand-ins for the platform services of a conversion.

#include "common.h"
#include "printers.h"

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

class RecordingClipboard final : public Clipboard {
public:
    void SetText(std::string_view utf8) override { Text = std::string(utf8); }

    std::optional<std::string> Text;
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

    Platform Seams() { return {Listing, Clip, Time}; }
};

} // namespace divevavavozo::testing
