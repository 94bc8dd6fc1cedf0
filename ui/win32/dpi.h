#pragma once

#include <windows.h>

namespace divevavavozo::win32 {

// The dots per inch of the monitor the window is on, as the manifest's
// per-monitor awareness lets the program see them; before Windows 10 (1607)
// the system's.
int WindowDpi(HWND window);

// The outer size of a window of `style` around a client area of that size,
// with its frame drawn for `dpi`.
SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, int dpi);

// The system's message font at `dpi`; null when the system does not say.
HFONT CreateMessageFont(int dpi);

} // namespace divevavavozo::win32
