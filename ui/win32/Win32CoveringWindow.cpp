// A form's window covering one monitor (WindowPlace::Covering): the form's own window of the
// backend, placed over the monitor, above every other window, without the mouse pointer, its
// pixels drawn at the whole-number scale of the monitor's DPI. What the user does on it
// reaches the library as window events, as on every window of the backend: the form's window
// reports the keys and the buttons of the left, right and middle; this one adds the other
// buttons, the wheel, the pointer's moves and the activation taken by another program's
// window. Which of them ends anything is the form's to decide.

#include "ui/Forms.h"
#include "ui/Forwarding.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/Win32Internal.h"

#include <windowsx.h>

#include <cstdint>
#include <optional>

namespace ui::win32 {

namespace {

// The window property that marks the covering windows of one group (its value: the group).
constexpr const wchar_t* kGroupProperty = L"PluieCoveringGroup";

// The subclass's id on the form's window.
constexpr UINT_PTR kCoveringSubclass = 1;

class CoveringWindow final : public ForwardingWindow {
public:
    CoveringWindow(Win32Backend& backend, TForm& form)
        : ForwardingWindow(std::make_unique<Win32Window>(backend, form)), backend_(backend),
          form_(form), place_(form.Placement) {
        window_ = static_cast<Win32Window*>(&Inner());
        hwnd_ = Hwnd(window_->Handle());
        SetPropW(hwnd_, kGroupProperty,
                 reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(place_.Group)));
        // On its monitor before anything asks for its size: maximizing it then covers that
        // monitor, and its DPI is that monitor's.
        const TRect& area = place_.Covered.Area;
        SetWindowPos(hwnd_, nullptr, area.Left, area.Top, area.Width(), area.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetScale(WholePixelScaleOfDpi(MonitorDpi(area.Left, area.Top)));
        SetWindowSubclass(hwnd_, Proc, kCoveringSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    ~CoveringWindow() override {
        RemoveWindowSubclass(hwnd_, Proc, kCoveringSubclass);
        RemovePropW(hwnd_, kGroupProperty);
    }

    void Show(ShowState state) override {
        const TRect& area = place_.Covered.Area;
        if (!place_.TakesKeyboard) {
            // Shown without the activation, which stays with the window that takes the keys.
            SetWindowPos(hwnd_, HWND_TOPMOST, area.Left, area.Top, area.Width(), area.Height(),
                         SWP_SHOWWINDOW | SWP_NOACTIVATE);
        } else {
            ForwardingWindow::Show(state);
            SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // The keys must come here; the system lets the screen saver it starts take the
            // foreground.
            SetForegroundWindow(hwnd_);
            if (GetForegroundWindow() == hwnd_) {
                active_ = true;
            }
        }
        // The pointer hidden at once, not at its first move: it may rest over the window.
        POINT at{};
        if (GetCursorPos(&at) && WindowFromPoint(at) == hwnd_) {
            SetCursor(nullptr);
        }
        // Where the pointer is when the window appears, wherever that is (another monitor,
        // maybe): the form measures the moves from there. A move reported from now on may
        // already come from a hand on the mouse.
        if (!shown_ && GetCursorPos(&at)) {
            shown_ = true;
            ReportPointer(at);
        }
    }

private:
    void SetScale(int scale) {
        scale_ = scale;
        window_->SetPixelScale(scale);
    }

    // The pointer at `at` (desktop coordinates) in the form's pixels.
    void ReportPointer(POINT at) {
        ScreenToClient(hwnd_, &at);
        backend_.Queue(WindowEvent::PointerMoved(form_, at.x / scale_, at.y / scale_));
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*id*/, DWORD_PTR data) {
        auto* self = reinterpret_cast<CoveringWindow*>(data);
        switch (message) {
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_MOUSEACTIVATE:
            if (!self->place_.TakesKeyboard) {
                return MA_NOACTIVATE; // the click itself still comes
            }
            break;
        case WM_DPICHANGED:
            // The monitor's scaling was changed while the window is up: the surface follows at
            // the form's next look at its size, and the window is cleared of pixels of the old
            // scale.
            self->SetScale(WholePixelScaleOfDpi(HIWORD(wParam)));
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_MOUSEMOVE: {
            // In desktop coordinates first: the window may still move while it is made full
            // screen, and the place is reported as it is on the window now.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &at);
            if (!self->last_ || at.x != self->last_->x || at.y != self->last_->y) {
                self->last_ = at;
                self->ReportPointer(at);
            }
            break;
        }
        case WM_XBUTTONDOWN:
            // No button of the library's stands for them: a press of the middle one says that
            // a button went down.
            self->backend_.Queue(WindowEvent::MouseDown(self->form_, TMouseButton::mbMiddle,
                                                        GET_X_LPARAM(lParam) / self->scale_,
                                                        GET_Y_LPARAM(lParam) / self->scale_));
            break;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: {
            // A fine wheel turns by less than a notch: it counts as one.
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            const int notches = delta / WHEEL_DELTA;
            self->backend_.Queue(
                WindowEvent::Wheel(self->form_, notches != 0 ? notches : (delta > 0 ? 1 : -1)));
            return 0;
        }
        case WM_ACTIVATEAPP:
            // Another program's thread took the activation (the user switched to it, or a
            // program came up). A deactivation before the window was ever active belongs to
            // its start, not to the user; one to another window of the group is no loss.
            if (wParam != FALSE) {
                self->active_ = true;
            } else if (self->active_ && !self->GroupThread(static_cast<DWORD>(lParam))) {
                self->backend_.Queue(WindowEvent::ActivationLost(self->form_));
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                self->active_ = true;
            } else if (self->active_ && !self->InGroup(reinterpret_cast<HWND>(lParam))) {
                self->backend_.Queue(WindowEvent::ActivationLost(self->form_));
            }
            break;
        case WM_DESTROY:
            // Destroyed by someone else: this object removes the subclass before the window
            // goes with the form's.
            self->backend_.Queue(WindowEvent::WindowGone(self->form_));
            break;
        default:
            break;
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    // True for a window of this process or of another process of the group.
    bool InGroup(HWND hwnd) const {
        if (hwnd == nullptr) {
            return false;
        }
        DWORD process = 0;
        if (GetWindowThreadProcessId(hwnd, &process) != 0 && process == GetCurrentProcessId()) {
            return true;
        }
        HWND top = GetAncestor(hwnd, GA_ROOT);
        return place_.Group != 0 && top != nullptr &&
               reinterpret_cast<std::uintptr_t>(GetPropW(top, kGroupProperty)) == place_.Group;
    }

    // True when thread (which takes the activation) has a window of the group.
    bool GroupThread(DWORD thread) const {
        struct Search {
            const CoveringWindow* Self;
            bool Found;
        } search{this, false};
        EnumThreadWindows(
            thread,
            [](HWND hwnd, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                s->Found = s->Self->InGroup(hwnd);
                return s->Found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }

    Win32Backend& backend_;
    TForm& form_;
    const WindowPlace place_;
    Win32Window* window_ = nullptr;
    HWND hwnd_ = nullptr;
    int scale_ = 1;
    // The pointer's last place reported, in desktop coordinates.
    std::optional<POINT> last_;
    bool shown_ = false;
    // The window has had the activation since it was shown.
    bool active_ = false;
};

} // namespace

std::unique_ptr<NativeWindow> OpenCoveringWindow(Win32Backend& backend, TForm& form) {
    return std::make_unique<CoveringWindow>(backend, form);
}

} // namespace ui::win32
