#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"
#include "ui/win32/Win32Mirror.h"

#include <algorithm>

namespace ui::win32 {

namespace {

// Glyph and caption of a flat button stand this far apart.
constexpr int kGlyphGap = 4;

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr || window->Handle() == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->WindowProc(message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterClasses() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = FormProc;
    form.hInstance = GetModuleHandleW(nullptr);
    form.hIcon = ProgramIcon(32);
    form.hIconSm = ProgramIcon(16);
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW notice{};
    notice.cbSize = sizeof(notice);
    notice.lpfnWndProc = NoticeProc;
    notice.cbWndExtra = sizeof(LONG_PTR);
    notice.hInstance = GetModuleHandleW(nullptr);
    notice.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    notice.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    notice.lpszClassName = kNoticeClass;
    RegisterClassExW(&notice);
}

namespace {

DWORD StyleOf(const TForm& form) {
    // No WS_CLIPCHILDREN: the form paints its colour under its controls, as a dialog does (the
    // group box draws only its frame and caption); the pixels are pushed with the controls
    // clipped out.
    switch (form.BorderStyle) {
    case TBorderStyle::bsNone:
        return WS_POPUP;
    case TBorderStyle::bsSingle:
        // A title bar with no button at all when the form has no border icons.
        return WS_OVERLAPPED | WS_CAPTION | (form.BorderIcons ? WS_SYSMENU | WS_MINIMIZEBOX : 0);
    case TBorderStyle::bsSizeable:
        break;
    }
    return WS_OVERLAPPEDWINDOW;
}

// The rectangle of the monitor that holds most of the window (the whole screen, task bar
// included).
RECT MonitorRect(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
        return info.rcMonitor;
    }
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace

// ---- One form's window ---------------------------------------------------------------------

Win32Window::Win32Window(Win32Backend& backend, TForm& form) : backend_(backend), form_(form) {
    background_ = CreateSolidBrush(ColorRefOf(form.Color));
    const DWORD style = StyleOf(form);
    RECT frame{0, 0, std::max(1, form.ClientWidth), std::max(1, form.ClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const std::wstring caption = Wide(form.Caption);
    // The system's default place for a new window (the top left corner for one without a
    // frame). Its size from the designed client area, or with poDefault the system's default
    // size, which only a window with a frame has (a maximized one covers its monitor either way).
    const bool default_size = form.Position == TPosition::poDefault &&
                              form.WindowState != TWindowState::wsMaximized &&
                              (style & WS_POPUP) == 0;
    HWND hwnd = CreateWindowExW(0, kFormClass, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                default_size ? CW_USEDEFAULT : frame.right - frame.left,
                                default_size ? 0 : frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
    if (hwnd == nullptr) {
        throw EOutOfResources("Erreur lors de la création de la fenêtre");
    }
    hwnd_ = hwnd;
    if (default_size) {
        RECT client{};
        GetClientRect(hwnd, &client);
        default_client_ = TSize{std::max(1, static_cast<int>(client.right - client.left)),
                                std::max(1, static_cast<int>(client.bottom - client.top))};
    }
    backend_.Register(this);
    BuildControls();
}

Win32Window::~Win32Window() {
    backend_.Unregister(this);
    HWND hwnd = Hwnd(hwnd_);
    hwnd_ = nullptr; // the window procedure ignores the messages of the destruction
    DestroyWindow(hwnd);
    mirrors_.clear();
    DeleteObject(background_);
}

void Win32Window::FocusFirst() {
    // The first control in tab order takes the keyboard, an edit box with its whole text
    // selected (as the dialog manager does when the focus comes with the keyboard).
    HWND first = GetNextDlgTabItem(Hwnd(hwnd_), nullptr, FALSE);
    if (first == nullptr) {
        SetFocus(Hwnd(hwnd_));
        return;
    }
    SetFocus(first);
    if ((SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        SendMessageW(first, EM_SETSEL, 0, -1);
    }
}

void Win32Window::Show(ShowState state) {
    HWND hwnd = Hwnd(hwnd_);
    SetWindowTextW(hwnd, Wide(form_.Caption).c_str());
    switch (state) {
    case ShowState::Maximized: {
        // Covers the whole monitor: the maximized size is the monitor's (see
        // WM_GETMINMAXINFO), and the place is set again in case the system kept a work area.
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        const RECT r = MonitorRect(hwnd);
        SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE);
        break;
    }
    case ShowState::Minimized: {
        // Shown minimized without taking the keyboard; restoring it gives the size it would
        // have had.
        WINDOWPLACEMENT place{};
        place.length = sizeof(place);
        GetWindowPlacement(hwnd, &place);
        place.showCmd = SW_SHOWMINNOACTIVE;
        if (form_.WindowState == TWindowState::wsMaximized) {
            place.flags |= WPF_RESTORETOMAXIMIZED;
        }
        SetWindowPlacement(hwnd, &place);
        return;
    }
    case ShowState::Normal:
        // Windows may replace a process's first ShowWindow command by the launcher's show
        // state (a minimized start); that state is the main window's alone, applied by the
        // library, so a window shown normally is shown by SetWindowPos, which it never
        // changes.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        break;
    }
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    FocusFirst();
    UpdateWindow(hwnd);
}

void Win32Window::Hide() {
    ShowWindow(Hwnd(hwnd_), SW_HIDE);
}

void Win32Window::SetEnabled(bool enabled) {
    EnableWindow(Hwnd(hwnd_), enabled ? TRUE : FALSE);
}

TSize Win32Window::ClientSize() const {
    HWND hwnd = Hwnd(hwnd_);
    if (IsIconic(hwnd)) {
        // A minimized window has no client area; the surface takes the size that restoring
        // gives it.
        if (form_.WindowState == TWindowState::wsMaximized) {
            const RECT r = MonitorRect(hwnd);
            return {(r.right - r.left + scale_ - 1) / scale_,
                    (r.bottom - r.top + scale_ - 1) / scale_};
        }
        if (default_client_) {
            return {(default_client_->Width + scale_ - 1) / scale_,
                    (default_client_->Height + scale_ - 1) / scale_};
        }
        return {std::max(1, form_.ClientWidth), std::max(1, form_.ClientHeight)};
    }
    RECT r{};
    GetClientRect(hwnd, &r);
    // Rounded up: the surface covers the whole client area, its last pixels clipped.
    return {(r.right - r.left + scale_ - 1) / scale_, (r.bottom - r.top + scale_ - 1) / scale_};
}

void Win32Window::SetPixelScale(int scale) {
    scale_ = std::max(1, scale);
}

void PushSurface(HWND hwnd, const TBitmap& surface, const TRect& area, int scale) {
    const TRect r = Intersect(area, TRect{0, 0, surface.Width(), surface.Height()});
    if (!r.IsEmpty()) {
        // The rows of the area as a top-down picture of the surface's full width.
        BITMAPINFO info = TopDownBitmapInfo(surface.Width(), r.Height());
        HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_CLIPCHILDREN);
        if (scale <= 1) {
            SetDIBitsToDevice(dc, r.Left, r.Top, static_cast<DWORD>(r.Width()),
                              static_cast<DWORD>(r.Height()), r.Left, 0, 0,
                              static_cast<UINT>(r.Height()), surface.ScanLine(r.Top), &info,
                              DIB_RGB_COLORS);
        } else {
            // A whole-number enlargement that repeats each pixel, never blends two.
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, r.Left * scale, r.Top * scale, r.Width() * scale, r.Height() * scale,
                          r.Left, 0, r.Width(), r.Height(), surface.ScanLine(r.Top), &info,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        ReleaseDC(hwnd, dc);
    }
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

TRect PaintFromSurface(HWND hwnd, const TBitmap& surface, HBRUSH background, int scale) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, background);
    EndPaint(hwnd, &ps);
    // The surface's pixels that the painted area touches, at least in part.
    scale = std::max(1, scale);
    const TRect area{ps.rcPaint.left / scale, ps.rcPaint.top / scale,
                     (ps.rcPaint.right + scale - 1) / scale,
                     (ps.rcPaint.bottom + scale - 1) / scale};
    PushSurface(hwnd, surface, area, scale);
    return area;
}

void Win32Window::PushPixels(const TRect& area) {
    HWND hwnd = Hwnd(hwnd_);
    if (!IsWindowVisible(hwnd) || IsIconic(hwnd)) {
        return;
    }
    PushSurface(hwnd, form_.Surface(), area, scale_);
}

namespace {

// A glyph button: flat, no frame until the mouse is over it (else always raised), sunken while
// pressed; the glyph left of the caption, the pair centred.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, HIMAGELIST glyph, bool raised, HBRUSH background) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    FillRect(dc, &r, background);
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    if (down) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    } else if (raised) {
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    }
    const std::wstring text = TextOf(item.hwndItem);
    SIZE textSize{0, 0};
    if (!text.empty()) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
    }
    int glyphWidth = 0, glyphHeight = 0;
    if (glyph != nullptr) {
        ImageList_GetIconSize(glyph, &glyphWidth, &glyphHeight);
    }
    const int gap = glyphWidth > 0 && textSize.cx > 0 ? kGlyphGap : 0;
    const int shift = down ? 1 : 0;
    int x = r.left + (r.right - r.left - (glyphWidth + gap + textSize.cx)) / 2 + shift;
    if (glyph != nullptr) {
        ImageList_Draw(glyph, 0, dc, x, r.top + (r.bottom - r.top - glyphHeight) / 2 + shift,
                       ILD_TRANSPARENT);
        x += glyphWidth + gap;
    }
    if (!text.empty()) {
        SetBkMode(dc, TRANSPARENT);
        RECT t{x, r.top + shift, x + textSize.cx, r.bottom + shift};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

} // namespace

std::intptr_t Win32Window::WindowProc(unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    HWND hwnd = Hwnd(hwnd_);
    switch (message) {
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
        // Also asked for by themed controls that draw their parent's background under them.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(background_));
        return 1;
    }
    case WM_PAINT: {
        const TRect area =
            PaintFromSurface(hwnd, form_.Surface(), static_cast<HBRUSH>(background_), scale_);
        if (!area.IsEmpty()) {
            backend_.Queue(WindowEvent::Expose(form_, area));
        }
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog does: the control that had the keyboard when the window lost it gets it
        // back (after a notice, for instance).
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(hwnd, focus)) {
                focus_ = focus;
            }
            return 0;
        }
        if (focus_ != nullptr && IsWindow(Hwnd(focus_)) && IsChild(hwnd, Hwnd(focus_))) {
            SetFocus(Hwnd(focus_));
            return 0;
        }
        break;
    case WM_GETMINMAXINFO:
        if (form_.BorderStyle == TBorderStyle::bsNone) {
            // A borderless window maximizes over the whole monitor, task bar included.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const RECT r = MonitorRect(hwnd);
            info->ptMaxPosition = POINT{0, 0};
            info->ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
            info->ptMaxTrackSize = info->ptMaxSize;
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        const TMouseButton button = message == WM_LBUTTONDOWN   ? TMouseButton::mbLeft
                                    : message == WM_RBUTTONDOWN ? TMouseButton::mbRight
                                                                : TMouseButton::mbMiddle;
        // The window keeps the mouse until the button is released, so that the release comes
        // here also when the pointer has left it (its coordinates are then outside).
        SetCapture(hwnd);
        backend_.Queue(WindowEvent::MouseDown(form_, button,
                                              static_cast<short>(LOWORD(lParam)) / scale_,
                                              static_cast<short>(HIWORD(lParam)) / scale_));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const TMouseButton button = message == WM_LBUTTONUP   ? TMouseButton::mbLeft
                                    : message == WM_RBUTTONUP ? TMouseButton::mbRight
                                                              : TMouseButton::mbMiddle;
        if (GetCapture() == hwnd && (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
            ReleaseCapture();
        }
        backend_.Queue(WindowEvent::MouseUp(form_, button,
                                            static_cast<short>(LOWORD(lParam)) / scale_,
                                            static_cast<short>(HIWORD(lParam)) / scale_));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        backend_.Queue(
            WindowEvent::KeyDown(form_, static_cast<std::uint16_t>(wParam), KeyboardShift()));
        return 0;
    }
    case WM_SYSCHAR:
    case WM_SYSCOMMAND:
        if (message == WM_SYSCHAR || (wParam & 0xFFF0) == SC_KEYMENU) {
            return 0; // no menu to open: Alt and F10 are keys like the others
        }
        break;
    case WM_CLOSE: {
        // The library decides what closing means.
        backend_.Queue(WindowEvent::CloseRequest(form_));
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
        Mirror* m = MirrorOf(reinterpret_cast<HWND>(lParam));
        if (m == nullptr) {
            break;
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, ColorRefOf(m->Control->Font.Color));
        if (message == WM_CTLCOLOREDIT && m->Background != nullptr) {
            SetBkColor(dc, ColorRefOf(m->Control->Color.value_or(clWhite)));
            return reinterpret_cast<std::intptr_t>(m->Background);
        }
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, ColorRefOf(form_.Color));
        return reinterpret_cast<std::intptr_t>(background_);
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Mirror* m = MirrorOf(item->hwndItem);
        if (m == nullptr) {
            break;
        }
        SetTextColor(item->hDC, ColorRefOf(m->Control->Font.Color));
        const bool flat = static_cast<const TSpeedButton&>(*m->Control).Flat;
        DrawGlyphButton(*item, m->Glyph, m->Hot || !flat, static_cast<HBRUSH>(background_));
        return TRUE;
    }
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        Mirror* m = from != nullptr ? MirrorOf(from) : nullptr;
        if (m == nullptr) {
            return 0; // Enter and Escape from the dialog manager: no default buttons here
        }
        const unsigned code = HIWORD(wParam);
        if (m->Control->ControlKind() == TControl::Kind::Edit && code == EN_CHANGE) {
            if (!updating_) {
                backend_.Queue(WindowEvent::TextEdited(*m->Control, Utf8(TextOf(m->Window))));
            }
        } else if (code == BN_CLICKED && !updating_) {
            const auto radio = std::find(m->Radios.begin(), m->Radios.end(), from);
            if (radio != m->Radios.end()) {
                backend_.Queue(WindowEvent::ControlClick(
                    *m->Control, static_cast<int>(radio - m->Radios.begin())));
            } else if (m->Control->ControlKind() == TControl::Kind::SpeedButton) {
                backend_.Queue(WindowEvent::ControlClick(*m->Control));
            } else {
                break;
            }
        }
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Mirror* m = MirrorOf(header->hwndFrom);
        if (m != nullptr && header->code == UDN_DELTAPOS) {
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            if (delta->iDelta != 0) {
                backend_.Queue(WindowEvent::ControlClick(*m->Control, delta->iDelta > 0 ? 1 : -1));
            }
            return TRUE; // the library steps the position and writes it back
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace ui::win32
