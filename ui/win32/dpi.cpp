/*
 * Works out a window's DPI, its framed size and its message font, preferring user32's DPI-aware
 * functions and falling back to the older calls when those are absent or fail. Each lookup runs
 * once and its result, null included, stays in a function-local static.
 */
#include "ui/win32/dpi.h"

namespace divevavavozo::win32 {

namespace {

// Looked up at run time, so that the program still starts on a Windows
// older than the functions.
template <typename Function>
Function User32(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

} // namespace

int WindowDpi(HWND window)
{
    static const auto forWindow = User32<GetDpiForWindowFunction>("GetDpiForWindow");
    // A null window goes to the device context below, where GetDC takes null as the whole screen.
    if (forWindow && window) {
        if (const UINT dpi = forWindow(window))
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(window);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(window, screen);
    return dpi > 0 ? dpi : 96;
}

SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, int dpi)
{
    static const auto adjust = User32<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, clientWidth, clientHeight};
    if (!adjust || !adjust(&frame, style, FALSE, 0, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    // Left and top go negative by the frame's thickness, so the size is a difference: a client
    // width of 100 with 8 on each side runs from -8 to 108, giving 116.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

HFONT CreateMessageFont(int dpi)
{
    static const auto forDpi = User32<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!(forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) &&
        !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    // The caller owns the font and releases it with DeleteObject.
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

} // namespace divevavavozo::win32
