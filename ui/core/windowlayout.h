#pragma once

// Where the window's controls sit, in pixels of its client area; both
// toolkits build the window from this one table.

#include <array>
#include <string_view>

namespace divevavavozo::ui {

struct Place {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

inline constexpr int ClientWidth = 780;
inline constexpr int ClientHeight = 640;
inline constexpr Place PanePlace{5, 35, 760, 600};
// Room for the four buttons and a few lines of the listing.
inline constexpr int MinimumClientWidth = 595;
inline constexpr int MinimumClientHeight = 300;

// A length of the table at `dpi` dots per inch; the table's own are at 96.
constexpr int Scaled(int pixels, int dpi)
{
    return (pixels * dpi + 48) / 96;
}

constexpr Place Scaled(Place place, int dpi)
{
    return {Scaled(place.X, dpi), Scaled(place.Y, dpi), Scaled(place.Width, dpi), Scaled(place.Height, dpi)};
}

// The pane's place in a client area of that size: it keeps its margins from
// the four edges, so it grows with the window while the buttons stay. At a
// `dpi` above 96, for a toolkit that counts in the screen's pixels, the
// margins grow with it.
constexpr Place PaneIn(int clientWidth, int clientHeight, int dpi = 96)
{
    const Place pane = Scaled(PanePlace, dpi);
    return {pane.X, pane.Y, clientWidth - Scaled(ClientWidth - PanePlace.Width, dpi),
            clientHeight - Scaled(ClientHeight - PanePlace.Height, dpi)};
}

enum class Button { Merge, Join, New, Help };

struct ButtonLayout {
    Button Which;
    std::string_view Caption;
    std::string_view Label; // the caption with '&' before its mnemonic (Alt+M, ...)
    Place At;
};

// In tab order, after the pane.
inline constexpr std::array<ButtonLayout, 4> Buttons{{
    {Button::Merge, "Merge", "&Merge", {5, 5, 140, 25}},
    {Button::Join, "Join", "&Join", {150, 5, 140, 25}},
    {Button::New, "New", "&New", {300, 5, 140, 25}},
    {Button::Help, "Help", "&Help", {450, 5, 140, 25}},
}};

} // namespace divevavavozo::ui
