#pragma once
// The DPI of the desktop's monitors and the DPI awareness of the windows a thread makes.
// Without windows.h: windows are passed as void*.

namespace ui::win32 {

// The DPI of the monitor that holds the desktop's point (x, y), as this process sees it (the
// system's DPI where the system knows no DPI per monitor).
unsigned MonitorDpi(int x, int y);

// The thread's windows made from now on are not DPI aware: the system stretches them as it
// does those of a program that knows nothing of DPI (a dialog keeps its pixel layout).
// Nothing where the system has no such setting.
void UseUnawareWindows();

// The thread's windows made from now on have the DPI awareness of window (the parent of a
// child window of this thread's). Nothing where the system has none, or window is none.
void UseAwarenessOf(void* window);

} // namespace ui::win32
