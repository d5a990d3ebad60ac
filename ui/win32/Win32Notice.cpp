// Notices and the error box. The system's MessageBox runs a modal loop of its own until OK is
// pressed, and the library's timers would stand still under it (the rain's 1 ms timer and the
// countdowns are the library's, not the system's). So the box is a window of our own, laid
// out as the system lays out its message boxes (the message font, the system's stop icon, one
// default OK button, centred on the screen), and the library's loop runs while it is up. It
// holds the program's other windows disabled, as a modal box does, and gives the keyboard back
// to the window that had it when it closes.

#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <algorithm>

namespace ui::win32 {

namespace {

constexpr int kOkId = IDOK;
constexpr int kMargin = 11;      // the box's inner margin
constexpr int kIconTextGap = 11; // between the icon and the text
constexpr int kButtonWidth = 75; // 50 x 14 dialog units with the message font
constexpr int kButtonHeight = 23;
constexpr int kMinTextWidth = 120;

class Win32Notice;

Win32Notice* NoticeOf(HWND hwnd) {
    return reinterpret_cast<Win32Notice*>(GetWindowLongPtrW(hwnd, 0));
}

class Win32Notice final : public NativeNotice {
public:
    Win32Notice(Win32Backend& backend, const NoticeRequest& request) : backend_(backend) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        previous_ = GetActiveWindow();

        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        const std::wstring caption = Wide(request.Caption);
        // Owned by the window that has the keyboard, so that it stays above it.
        hwnd_ = CreateWindowExW(exStyle, kNoticeClass, caption.c_str(), style, 0, 0, 10, 10,
                                previous_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd_ == nullptr) {
            answered_ = true; // nothing to wait for
            return;
        }
        SetWindowLongPtrW(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
        backend_.RegisterNotice(hwnd_);
        Layout(request);

        // Modal to the program: its other windows take no input while the box is up.
        EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(this));
        MessageBeep(request.Icon == MessageIcon::Stop ? MB_ICONHAND : MB_OK);
        // Not ShowWindow: a minimized start's show state, which Windows may give to the
        // process's first ShowWindow command, must not hide a notice shown before the rain.
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(hwnd_);
        SetFocus(ok_);
        UpdateWindow(hwnd_);
    }

    ~Win32Notice() override {
        Close();
        if (font_ != nullptr) {
            DeleteObject(font_);
        }
    }

    Win32Notice(const Win32Notice&) = delete;
    Win32Notice& operator=(const Win32Notice&) = delete;

    bool Answered() const override { return answered_; }

    void Answer() {
        answered_ = true;
        Close();
    }

    HWND Hwnd() const { return hwnd_; }

private:
    static BOOL CALLBACK DisableOther(HWND hwnd, LPARAM self) {
        auto* notice = reinterpret_cast<Win32Notice*>(self);
        if (hwnd != notice->hwnd_ && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
            EnableWindow(hwnd, FALSE);
            notice->disabled_.push_back(hwnd);
        }
        return TRUE;
    }

    void Layout(const NoticeRequest& request) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, font_);

        const std::wstring text = Wide(request.Text);
        // The text wraps at about three quarters of the screen's width, as the system's boxes.
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        RECT measure{0, 0, std::max(kMinTextWidth, screenWidth * 3 / 4 - 4 * kMargin), 0};
        DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &measure,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);

        const bool icon = request.Icon == MessageIcon::Stop;
        const int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
        const int textWidth = measure.right - measure.left;
        const int textHeight = std::max<int>(measure.bottom - measure.top, tm.tmHeight);
        const int textLeft = kMargin + (icon ? iconSize + kIconTextGap : 0);
        // A text shorter than the icon is centred on it.
        const int bodyHeight = std::max(textHeight, iconSize);
        const int textTop = kMargin + (bodyHeight - textHeight) / 2;

        int clientWidth = std::max(textLeft + textWidth + kMargin, kButtonWidth + 2 * kMargin);
        const int buttonTop = kMargin + bodyHeight + kMargin;
        const int clientHeight = buttonTop + kButtonHeight + kMargin;

        if (icon) {
            HWND picture =
                CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin,
                                kMargin, iconSize, iconSize, hwnd_, nullptr, instance, nullptr);
            SendMessageW(picture, STM_SETICON,
                         reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_HAND)), 0);
        }
        text_ = CreateWindowExW(0, L"STATIC", text.c_str(),
                                WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, textTop,
                                textWidth, textHeight, hwnd_, nullptr, instance, nullptr);
        SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        ok_ = CreateWindowExW(
            0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
            (clientWidth - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOkId)), instance, nullptr);
        SendMessageW(ok_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

        // The frame around the client area, the whole centred on the work area.
        RECT frame{0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Close() {
        if (hwnd_ == nullptr) {
            return;
        }
        for (HWND w : disabled_) {
            if (IsWindow(w)) {
                EnableWindow(w, TRUE);
            }
        }
        disabled_.clear();
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        backend_.UnregisterNotice(hwnd);
        SetWindowLongPtrW(hwnd, 0, 0);
        // The keyboard goes back to the window that had it before the box.
        if (previous_ != nullptr && IsWindow(previous_) && IsWindowVisible(previous_)) {
            SetActiveWindow(previous_);
            SetForegroundWindow(previous_);
        }
        DestroyWindow(hwnd);
    }

    Win32Backend& backend_;
    HWND hwnd_ = nullptr;
    HWND ok_ = nullptr;
    HWND text_ = nullptr;
    HWND previous_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<HWND> disabled_;
    bool answered_ = false;
};

} // namespace

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Notice* notice = NoticeOf(hwnd);
    switch (message) {
    case WM_COMMAND:
        // OK, Enter and Escape (the dialog manager's IDOK and IDCANCEL) all answer the box.
        if (notice != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            notice->Answer();
        }
        return 0;
    case WM_CLOSE:
        if (notice != nullptr) {
            notice->Answer();
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::unique_ptr<NativeNotice> Win32Backend::OpenNotice(const NoticeRequest& request) {
    return std::make_unique<Win32Notice>(*this, request);
}

} // namespace ui::win32
