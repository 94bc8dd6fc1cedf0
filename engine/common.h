#pragma once

#include <string>
#include <string_view>

namespace divevavavozo {

// Any value other than Merge behaves as Join.
enum class ConversionMode { Join = 0, Merge = 1 };

// The start of every data line and offset line.
inline constexpr std::string_view IndentPrefix = "    ";

// Line break inside the BASIC text and the help message.
inline constexpr std::string_view LineBreak = "\r\n";

// Paths and names are UTF-8.
struct ChosenFiles {
    std::string SourcePath;      // empty: no source chosen
    std::string DestinationPath; // empty: clipboard only
    std::string BaseName = "test";
};

// Where listing lines go: the window's pane, a terminal, or a test.
class ListingPane {
public:
    virtual ~ListingPane() = default;
    virtual void Clear() = 0;
    virtual void AppendLine(std::string_view line) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void SetText(std::string_view utf8) = 0;
    // False for a stand-in that drops the text, so the run need not keep it.
    virtual bool WantsText() const { return true; }
    // True for one that takes the text in order, piece by piece, through
    // AddPiece instead of SetText, so the run need not hold it whole.
    virtual bool TakesPieces() const { return false; }
    virtual void AddPiece(std::string_view) {}
};

struct DateTime {
    int Year = 1970;
    int Month = 1; // 1 to 12
    int Day = 1;
    int Hour = 0; // 0 to 23
    int Minute = 0;
    int Second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() = 0;
};

// The platform services one conversion needs.
struct Platform {
    ListingPane& Listing;
    Clipboard& Clip;
    Clock& Time;
};

} // namespace divevavavozo
