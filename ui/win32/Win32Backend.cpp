/*
 * Pumps the thread's window messages and hands the library the events that come out of them, along
 * with the monitors, locale separators and font face it asks for. Poll empties the message queue,
 * letting PreTranslate see messages before dispatch, and only then delivers what Queue has
 * collected. Wait sleeps until input or the deadline and ends in Poll, unless events are already
 * pending. PreTranslate finds the target through two lists of raw pointers, so a window or notice
 * must be unregistered before it goes away.
 */
#include "ui/win32/Win32Backend.h"

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/Win32Internal.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ui::win32 {

// ---- Text ----------------------------------------------------------------------------------

std::wstring Wide(const std::string& text) {
    // The conversion call treats a length of 0 as an error, so an empty text is answered first.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second fills a string of that size. The length is passed
    // explicitly, so no terminator is counted: "é" is 2 bytes and gives n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return "pluie.exe";
        }
        // A truncated path returns the full buffer size, so only a smaller n is a complete path.
        // Otherwise the buffer doubles, 260 to 520 and so on, and the call is repeated.
        if (n < path.size()) {
            path.resize(n);
            return Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

HICON ProgramIcon(int size) {
    // With LR_SHARED the system owns the icon: callers must not destroy it.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size,
                                         size, LR_DEFAULTCOLOR | LR_SHARED));
}

namespace {

// The user's locale's text for one of its number settings, or `fallback`.
std::string LocaleText(LCTYPE type, const char* fallback) {
    wchar_t buffer[16] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 16);
    // The count includes the terminator: 0 is a failure and 1 an empty setting, both answered by
    // the fallback, while "," gives 2 and keeps one character.
    if (n <= 1) {
        return fallback;
    }
    return Utf8(std::wstring(buffer, static_cast<std::size_t>(n - 1)));
}

// How the launcher asked the first window to be shown (Explorer's "Run: minimized", a
// shortcut's setting, `start /min`).
ShowState StartState() {
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    GetStartupInfoW(&info);
    // Without this flag wShowWindow has no meaning and must not be read.
    if ((info.dwFlags & STARTF_USESHOWWINDOW) == 0) {
        return ShowState::Normal;
    }
    switch (info.wShowWindow) {
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        return ShowState::Minimized;
    case SW_SHOWMAXIMIZED:
        return ShowState::Maximized;
    default:
        return ShowState::Normal;
    }
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // One match is enough; returning 0 ends the enumeration. When nothing matches, this is never
    // called and the caller's flag stays false.
    return 0;
}

bool HasFace(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The structure was zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

std::wstring DialogFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0') {
        return metrics.lfMessageFont.lfFaceName;
    }
    return L"MS Shell Dlg";
}

} // namespace

// ---- The backend ---------------------------------------------------------------------------

Win32Backend::Win32Backend() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);
    RegisterClasses();

    format_.ThousandSeparator = LocaleText(LOCALE_STHOUSAND, ",");
    format_.DecimalSeparator = LocaleText(LOCALE_SDECIMAL, ".");
    launcher_ = StartState();
    font_face_ = HasFace(L"MS Sans Serif") ? std::wstring(L"MS Sans Serif") : DialogFace();

    // The finest wake-up the system offers: a high-resolution waitable timer (Windows 10 1803
    // and later), otherwise an ordinary one with the system's timer period at 1 ms.
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    high_resolution_ = timer_ != nullptr;
    if (timer_ == nullptr) {
        timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
        // Remembers whether the request succeeded, because the destructor must match each
        // successful timeBeginPeriod with a timeEndPeriod of the same value.
        period_set_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

Win32Backend::~Win32Backend() {
    if (timer_ != nullptr) {
        CloseHandle(timer_);
    }
    if (period_set_) {
        timeEndPeriod(1);
    }
}

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC /*dc*/, LPRECT /*area*/, LPARAM data) {
    auto& out = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        const Monitor m{TRect{r.left, r.top, r.right, r.bottom},
                        WholePixelScaleOfDpi(MonitorDpi(r.left, r.top)),
                        (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
        // Keeps the primary monitor first whatever the order of enumeration: B, A (primary), C
        // comes out as A, B, C.
        if (m.Primary) {
            out.insert(out.begin(), m);
        } else {
            out.push_back(m);
        }
    }
    return TRUE;
}

} // namespace

std::vector<Monitor> Win32Backend::Monitors() {
    std::vector<Monitor> out;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&out));
    if (out.empty()) {
        out.push_back(
            Monitor{TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                    WholePixelScaleOfDpi(MonitorDpi(0, 0)), true});
    }
    return out;
}

std::unique_ptr<NativeWindow> Win32Backend::CreateNativeWindow(TForm& form) {
    switch (form.Placement.kind) {
    case WindowPlace::Kind::Given:
        return OpenPreviewWindow(*this, form, form.Placement.Handle);
    case WindowPlace::Kind::Covering:
        return OpenCoveringWindow(*this, form);
    case WindowPlace::Kind::Own:
        break;
    }
    return std::make_unique<Win32Window>(*this, form);
}

void Win32Backend::Queue(WindowEvent event) {
    pending_.Add(std::move(event));
}

void Win32Backend::Register(Win32Window* window) {
    windows_.push_back(window);
}

void Win32Backend::Unregister(Win32Window* window) {
    std::erase(windows_, window);
}

void Win32Backend::RegisterNotice(void* hwnd) {
    notices_.push_back(hwnd);
}

void Win32Backend::UnregisterNotice(void* hwnd) {
    std::erase(notices_, hwnd);
}

TShiftState KeyboardShift() {
    TShiftState shift = 0;
    // GetKeyState is negative while the key is down, and reflects the messages already taken from
    // the queue, so it fits the key message being handled.
    if (GetKeyState(VK_SHIFT) < 0) {
        shift |= ssShift;
    }
    if (GetKeyState(VK_CONTROL) < 0) {
        shift |= ssCtrl;
    }
    if (GetKeyState(VK_MENU) < 0) {
        shift |= ssAlt;
    }
    return shift;
}

bool Win32Backend::PreTranslate(void* message) {
    MSG& msg = *static_cast<MSG*>(message);
    if (msg.hwnd == nullptr) {
        return false;
    }
    // Messages are usually addressed to a child control, while both lists hold top-level windows.
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);

    // A notice takes its keys as a dialog does: Enter, Space and Escape answer it.
    for (void* notice : notices_) {
        if (Hwnd(notice) == root) {
            // When IsDialogMessageW returns true it has already processed the message; dispatching
            // it again would handle it twice.
            return IsDialogMessageW(root, &msg) != FALSE;
        }
    }

    Win32Window* window = nullptr;
    for (Win32Window* w : windows_) {
        if (Hwnd(w->Handle()) == root) {
            window = w;
            break;
        }
    }
    if (window == nullptr) {
        return false;
    }

    if (msg.message == WM_MOUSEMOVE || msg.message == WM_MOUSELEAVE) {
        // Only child windows have a hover state here. The message still goes on to its control.
        if (msg.hwnd != root) {
            window->SetHot(msg.hwnd, msg.message == WM_MOUSEMOVE);
        }
        return false;
    }

    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.hwnd != root) {
        TControl* control = window->ControlOf(msg.hwnd);
        if (control != nullptr && control->ControlKind() == TControl::Kind::Edit) {
            // Reported before the box acts on the key. Except for the arrows below, the message
            // then continues, so typing and Tab still work.
            Queue(WindowEvent::KeyDown(*control, static_cast<std::uint16_t>(msg.wParam),
                                       KeyboardShift()));
            // The arrow keys of a box with an up-down control step it in the library; the box
            // itself must not move its caret for them.
            if (static_cast<TEdit*>(control)->Buddy != nullptr &&
                (msg.wParam == VK_UP || msg.wParam == VK_DOWN)) {
                return true;
            }
        }
    }

    // Tab and the arrow keys move the focus between the controls of a form that has some;
    // a form without any gets every key as it is.
    if (window->HasTabStops() && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        return IsDialogMessageW(root, &msg) != FALSE;
    }
    return false;
}

void Win32Backend::Poll(EventSink& sink) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            continue; // the library's quit request is its own message, never this one
        }
        if (PreTranslate(&msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    pending_.Deliver(sink);
}

void Win32Backend::Wait(std::optional<Instant> deadline, EventSink& sink) {
    // Events queued outside the pump are delivered at once; sleeping first would hold them until
    // the next input or the deadline.
    if (!pending_.Empty()) {
        pending_.Deliver(sink);
        return;
    }
    DWORD count = 0;
    HANDLE handles[1] = {timer_};
    if (deadline) {
        const Duration left = *deadline - clock_.Now();
        if (left <= Duration::zero()) {
            Poll(sink);
            return;
        }
        // Relative due times are negative, in units of 100 ns.
        LARGE_INTEGER due;
        // With 16 ms left, 16,000,000 ns gives -160,000. Less than 100 ns would divide to 0, which
        // is not a relative time, hence the minimum of 1.
        due.QuadPart = -std::max<long long>(1, left.count() / 100);
        if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
            count = 1;
        } else {
            // No timer: the wait's own timeout, in whole milliseconds rounded up.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            // The cap keeps a very long wait from equalling INFINITE, which would never time out.
            MsgWaitForMultipleObjectsEx(0, nullptr,
                                        static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1)),
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            Poll(sink);
            return;
        }
    }
    // Without a deadline count is 0 and only input ends the wait. MWMO_INPUTAVAILABLE also wakes
    // it for input already seen but still in the queue, which would otherwise be slept on.
    MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (count != 0) {
        // Input may have ended the wait early, leaving the timer running. The caller can therefore
        // get control back before the deadline, possibly with no event.
        CancelWaitableTimer(timer_);
    }
    Poll(sink);
}

} // namespace ui::win32
