#pragma once
// The class library's backend on the plain Win32 API: the program on Windows (cross-built with
// mingw-w64, tested under Wine).
//
// Map of the mechanism:
// - A form's window goes where form.Placement says: the program's own (below), one covering a
//   monitor (Win32CoveringWindow.cpp: the form's window on the monitor, top-most, without the
//   pointer, reporting also the other buttons, the wheel, the pointer's moves and the
//   activation lost), or a child filling a window that the system gives (Win32PreviewWindow.cpp:
//   a screen saver's preview, no input, its parent gone reported as the window gone).
// - Every form gets one top-level window of the class "PluieForm". Its paint fills the form's
//   background colour and clears the same pixels in the form's surface (the window keeps
//   nothing it was not drawn since); PushPixels copies a rectangle of the surface onto the
//   window at once with SetDIBitsToDevice, so a long handler's drawing is seen as it happens.
// - The controls of a form are the system's own (static texts, edit boxes, the up-down
//   control, a group box with radio buttons, owner-drawn buttons) at their designed places.
//   Their notifications only append WindowEvents to the backend's list; Poll and Wait hand the
//   list to the library, so no library code ever runs inside a window procedure. A native
//   change that the library must decide (an up-down step) is refused and reported instead.
// - Wait blocks in MsgWaitForMultipleObjectsEx on a waitable timer set at the deadline (a
//   high-resolution one where the system has it, else a 1 ms system timer period).
// - Notices are windows of our own made to look like the system's message boxes. They have no
//   loop of their own: the library runs its loop while one is up, so timers go on ticking.
//
// This header does not include windows.h; handles are passed as void*.

#include "ui/Backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::win32 {

class Win32Window;

class Win32Backend final : public Backend {
public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    // ---- Backend
    Clock& GetClock() override { return clock_; }
    const TFormatSettings& FormatSettings() const override { return format_; }
    ShowState LauncherShowState() const override { return launcher_; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override;
    void Poll(EventSink& sink) override;
    void Wait(std::optional<Instant> deadline, EventSink& sink) override;
    // The desktop's monitors, the primary one first, each at the whole-number scale of its
    // DPI as this process sees it; without an answer from the system, the primary screen's
    // size at (0, 0).
    std::vector<Monitor> Monitors() override;

    // Used by the windows: input seen by a window procedure, handed over by Poll or Wait.
    void Queue(WindowEvent event);
    // The face that stands in for the library's font names ("MS Sans Serif" when the system
    // has it, else the system's dialog font).
    const std::wstring& FontFace() const { return font_face_; }
    // True when the waits use a high-resolution waitable timer (else a 1 ms timer period).
    bool HighResolutionTimer() const { return high_resolution_; }

    // Registry of the open windows and notices, for the message pump.
    void Register(Win32Window* window);
    void Unregister(Win32Window* window);
    void RegisterNotice(void* hwnd);
    void UnregisterNotice(void* hwnd);

private:
    // Handles one message before it is dispatched; true when it needs no dispatch.
    bool PreTranslate(void* msg);

    SteadyClock clock_;
    TFormatSettings format_;
    ShowState launcher_ = ShowState::Normal;
    std::wstring font_face_;
    void* timer_ = nullptr;
    bool high_resolution_ = false;
    bool period_set_ = false;
    PendingEvents pending_;
    std::vector<Win32Window*> windows_;
    std::vector<void*> notices_;
};

// The native side of one form. Public so that tests can look at the controls.
class Win32Window final : public NativeWindow {
public:
    Win32Window(Win32Backend& backend, TForm& form);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void Show(ShowState state) override;
    void Hide() override;
    void SetEnabled(bool enabled) override;
    TSize ClientSize() const override;
    void PushPixels(const TRect& area) override;
    void ControlChanged(TControl& control) override;

    // The top-level window (HWND).
    void* Handle() const { return hwnd_; }
    // Every pixel of the form's surface covers scale x scale pixels of the window (at least 1,
    // the default): the client size that the form sees is the window's divided by the scale,
    // rounded up, and the mouse's places are divided too. For a window of a DPI-aware process
    // on a monitor of high DPI, so that the pixels stay sharp.
    void SetPixelScale(int scale);
    // The window that mirrors `control` (null for controls that are not shown, like images).
    void* ControlHandle(const TControl& control) const;
    // For a radio group: the button of item `index`.
    void* RadioHandle(const TControl& group, int index) const;

    TForm& Form() const { return form_; }
    // The control whose window (or one of whose radio buttons) is `hwnd`, if any.
    TControl* ControlOf(void* hwnd) const;
    // True when the form has controls that take the focus (then Tab moves it between them).
    bool HasTabStops() const { return has_tab_stops_; }

    // Used by the window procedure.
    std::intptr_t WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // A button's hover state changed (flat buttons show a frame only under the mouse).
    void SetHot(void* button, bool hot);

private:
    struct Mirror;
    void BuildControls();
    void Update(Mirror& mirror);
    Mirror* MirrorOf(void* hwnd) const;
    void FocusFirst();

    Win32Backend& backend_;
    TForm& form_;
    void* hwnd_ = nullptr;
    void* background_ = nullptr; // HBRUSH of the form's colour
    std::vector<std::unique_ptr<Mirror>> mirrors_;
    void* focus_ = nullptr; // the control that had the keyboard when the window lost it
    bool updating_ = false;
    bool has_tab_stops_ = false;
    int scale_ = 1;
    // The client area the system gave a window of its default size when it was made, in
    // device pixels: what restoring it gives back. Empty for a window of the designed size.
    std::optional<TSize> default_client_;
};

// The program file as it runs, in UTF-8 (the application's title is derived from it).
std::string ExecutablePath();

// UTF-8 <-> UTF-16 for the system's wide-character calls.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

} // namespace ui::win32
