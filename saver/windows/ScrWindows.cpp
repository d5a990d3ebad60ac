#include "saver/windows/ScrWindows.h"

#include "saver/SaverRain.h"
#include "saver/ScrOptions.h"
#include "ui/Exceptions.h"
#include "ui/Forwarding.h"
#include "ui/win32/SystemMessage.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace saver::windows {

namespace {

// How far the mouse may drift from where the run first saw it before the run ends: a nudged
// table or a trembling hand should not end it.
constexpr int kMouseSlack = 4;

constexpr const wchar_t* kPreviewClass = L"PluiePreview";

// The preview looks at its parent's size this often: the parent's WM_SIZE goes to the
// parent's owner, not to us.
constexpr UINT kFollowTimer = 1;
constexpr UINT kFollowPeriodMs = 200;

// ---- The full-screen window ----------------------------------------------------------------

// The window property that marks the windows of one full-screen run (its value: the run).
constexpr const wchar_t* kRunProperty = L"PluieSaverRun";

class FullScreenWindow final : public ui::ForwardingWindow {
public:
    FullScreenWindow(std::unique_ptr<ui::NativeWindow> inner, const FullScreenPlace& place)
        : ForwardingWindow(std::move(inner)), place_(place) {
        window_ = dynamic_cast<ui::win32::Win32Window*>(&Inner());
        hwnd_ = window_ != nullptr ? static_cast<HWND>(window_->Handle()) : nullptr;
        if (hwnd_ != nullptr) {
            SetPropW(hwnd_, kRunProperty,
                     reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(place_.Run)));
            // On its monitor before anything asks for its size: maximizing it then covers that
            // monitor, and its DPI is that monitor's.
            SetWindowPos(hwnd_, nullptr, place_.Left, place_.Top, place_.Width, place_.Height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            window_->SetPixelScale(ScrPixelScale(ui::win32::MonitorDpi(place_.Left, place_.Top)));
            SetWindowSubclass(hwnd_, InputProc, 1, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    ~FullScreenWindow() override {
        if (hwnd_ != nullptr) {
            RemoveWindowSubclass(hwnd_, InputProc, 1);
            RemovePropW(hwnd_, kRunProperty);
        }
    }

    void Show(ui::ShowState state) override {
        if (hwnd_ != nullptr && !place_.TakesKeyboard) {
            // Shown without the activation, which stays with the first monitor's window.
            SetWindowPos(hwnd_, HWND_TOPMOST, place_.Left, place_.Top, place_.Width, place_.Height,
                         SWP_SHOWWINDOW | SWP_NOACTIVATE);
        } else {
            ForwardingWindow::Show(state);
        }
        // Where the mouse is when the rain appears is where it must stay; the first move
        // reported may already come from a hand on the mouse.
        POINT at{};
        if (!mouse_ && GetCursorPos(&at)) {
            mouse_ = at;
        }
        if (hwnd_ != nullptr && place_.TakesKeyboard) {
            SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // The keys must come here; the system lets the screen saver it starts take the
            // foreground.
            SetForegroundWindow(hwnd_);
            if (GetForegroundWindow() == hwnd_) {
                active_ = true;
            }
        }
    }

private:
    static LRESULT CALLBACK InputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR /*id*/, DWORD_PTR data) {
        auto* self = reinterpret_cast<FullScreenWindow*>(data);
        switch (message) {
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_MOUSEACTIVATE:
            if (!self->place_.TakesKeyboard) {
                return MA_NOACTIVATE; // the click itself still comes, and ends the run
            }
            break;
        case WM_DPICHANGED:
            // The monitor's scaling was changed while the rain runs: the surface follows at
            // the next tick, and the window is cleared of pixels of the old scale.
            self->window_->SetPixelScale(ScrPixelScale(HIWORD(wParam)));
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_MOUSEMOVE: {
            // Screen coordinates: the window may still move while it is made full screen.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &at);
            if (!self->mouse_) {
                self->mouse_ = at;
            } else if (std::abs(at.x - self->mouse_->x) > kMouseSlack ||
                       std::abs(at.y - self->mouse_->y) > kMouseSlack) {
                RequestStop();
            }
            break;
        }
        case WM_ACTIVATEAPP:
            // Another program's window took the activation (the user switched to it, or a
            // program came up): the run is over, as a key would end it. A deactivation before
            // the window was ever active belongs to its start, not to the user; one to another
            // window of the run stays in the saver.
            if (wParam != FALSE) {
                self->active_ = true;
            } else if (self->active_ && !self->RunThread(static_cast<DWORD>(lParam))) {
                RequestStop();
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                self->active_ = true;
            } else if (self->active_ && !self->InRun(reinterpret_cast<HWND>(lParam))) {
                RequestStop();
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            RequestStop();
            break;
        default:
            break;
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }

    // True for a window of this process or of another process of the run (the activation
    // stays in the saver).
    bool InRun(HWND hwnd) const {
        if (hwnd == nullptr) {
            return false;
        }
        DWORD process = 0;
        if (GetWindowThreadProcessId(hwnd, &process) != 0 && process == GetCurrentProcessId()) {
            return true;
        }
        HWND top = GetAncestor(hwnd, GA_ROOT);
        return place_.Run != 0 && top != nullptr &&
               reinterpret_cast<std::uintptr_t>(GetPropW(top, kRunProperty)) == place_.Run;
    }

    // True when thread (which takes the activation) has a window of the run.
    bool RunThread(DWORD thread) const {
        struct Search {
            const FullScreenWindow* Self;
            bool Found;
        } search{this, false};
        EnumThreadWindows(
            thread,
            [](HWND hwnd, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                s->Found = s->Self->InRun(hwnd);
                return s->Found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }

    FullScreenPlace place_;
    ui::win32::Win32Window* window_ = nullptr;
    HWND hwnd_ = nullptr;
    std::optional<POINT> mouse_;
    // The window has had the activation since it was shown.
    bool active_ = false;
};

// ---- The preview's window ------------------------------------------------------------------

class PreviewWindow final : public ui::NativeWindow {
public:
    PreviewWindow(ui::TForm& form, HWND parent) : form_(form), parent_(parent) {
        RegisterClass();
        RECT r{};
        GetClientRect(parent, &r);
        hwnd_ = CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                std::max(1L, r.right - r.left), std::max(1L, r.bottom - r.top),
                                parent, nullptr, GetModuleHandleW(nullptr), this);
        if (hwnd_ == nullptr) {
            throw ui::Exception("la fenêtre de l'aperçu ne peut être ouverte : " +
                                ui::win32::SystemMessage(GetLastError()));
        }
    }
    ~PreviewWindow() override {
        if (hwnd_ != nullptr) {
            HWND hwnd = hwnd_;
            hwnd_ = nullptr;
            DestroyWindow(hwnd);
        }
    }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    void Show(ui::ShowState /*state*/) override {
        if (hwnd_ != nullptr) {
            ShowWindow(hwnd_, SW_SHOWNA);
            SetTimer(hwnd_, kFollowTimer, kFollowPeriodMs, nullptr);
        }
    }
    void Hide() override {
        if (hwnd_ != nullptr) {
            ShowWindow(hwnd_, SW_HIDE);
        }
    }
    void SetEnabled(bool /*enabled*/) override {}
    ui::TSize ClientSize() const override {
        RECT r{};
        if (hwnd_ != nullptr) {
            GetClientRect(hwnd_, &r);
        }
        return {r.right - r.left, r.bottom - r.top};
    }
    void PushPixels(const ui::TRect& area) override {
        // The parent may be gone without a word to this process (its owner ended).
        if (hwnd_ == nullptr || !IsWindow(parent_)) {
            RequestStop();
            return;
        }
        if (IsWindowVisible(hwnd_)) {
            ui::win32::PushSurface(hwnd_, form_.Surface(), area);
        }
    }
    void ControlChanged(ui::TControl& /*control*/) override {}

private:
    // Gives the window the size of the parent's client area when that changed; the rain's
    // surface follows at its next tick.
    void FollowParent() {
        RECT parent{};
        RECT own{};
        if (hwnd_ == nullptr || !GetClientRect(parent_, &parent) || !GetClientRect(hwnd_, &own)) {
            return;
        }
        const LONG width = std::max(1L, parent.right - parent.left);
        const LONG height = std::max(1L, parent.bottom - parent.top);
        if (width != own.right - own.left || height != own.bottom - own.top) {
            SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
    }

    static void RegisterClass() {
        static const bool registered = [] {
            WNDCLASSEXW cls{};
            cls.cbSize = sizeof(cls);
            cls.lpfnWndProc = Proc;
            cls.hInstance = GetModuleHandleW(nullptr);
            cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            cls.lpszClassName = kPreviewClass;
            return RegisterClassExW(&cls) != 0;
        }();
        (void)registered;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr) {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        switch (message) {
        case WM_ERASEBKGND:
            return 1; // the paint covers everything
        case WM_PAINT: {
            const ui::TRect area = ui::win32::PaintFromSurface(
                hwnd, self->form_.Surface(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            if (!area.IsEmpty()) {
                self->form_.Application().PostEvent(ui::WindowEvent::Expose(self->form_, area));
            }
            return 0;
        }
        case WM_TIMER:
            if (wParam == kFollowTimer) {
                self->FollowParent();
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_DESTROY:
            // The parent destroyed its children: the preview is over.
            if (self->hwnd_ == hwnd) {
                self->hwnd_ = nullptr;
                RequestStop();
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    ui::TForm& form_;
    HWND parent_;
    HWND hwnd_ = nullptr;
};

} // namespace

std::unique_ptr<ui::NativeWindow> EndOnInput(std::unique_ptr<ui::NativeWindow> window,
                                             const FullScreenPlace& place) {
    return std::make_unique<FullScreenWindow>(std::move(window), place);
}

namespace {

using SetThreadAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

SetThreadAwareness ThreadAwarenessSetter() {
    return reinterpret_cast<SetThreadAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
}

} // namespace

void UseUnawareWindows() {
    if (const auto set = ThreadAwarenessSetter()) {
        set(DPI_AWARENESS_CONTEXT_UNAWARE);
    }
}

void UseAwarenessOf(void* window) {
    using GetWindowAwareness = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<GetWindowAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetWindowDpiAwarenessContext")));
    const auto set = ThreadAwarenessSetter();
    HWND hwnd = static_cast<HWND>(window);
    if (get == nullptr || set == nullptr || hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    if (DPI_AWARENESS_CONTEXT context = get(hwnd); context != nullptr) {
        set(context);
    }
}

namespace {

// Why window cannot hold a preview, or nullptr when it can. The system's preview is a child
// window inside its settings page, and it goes away with the page, which ends the preview. A
// window inside the desktop's own (the desktop window, whose children are the top-level
// windows, or the shell's windows that draw the desktop) never goes away, and a top-level
// window is a program's whole window: the rain would cover it, or the whole screen, with
// nothing to end it, since the preview takes no input.
const char* NotAPreviewParent(HWND window) {
    HWND desktop = GetDesktopWindow();
    if (window == desktop) {
        return "c'est le bureau";
    }
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0 ||
        GetAncestor(window, GA_PARENT) == desktop) {
        return "ce n'est pas une fenêtre enfant (l'aperçu se place dans une page de réglages)";
    }
    // The shell's desktop and the windows of its thread (those behind the desktop's icons).
    HWND shell = GetShellWindow();
    HWND top = GetAncestor(window, GA_ROOT);
    if (shell != nullptr && top != nullptr &&
        (top == shell ||
         GetWindowThreadProcessId(top, nullptr) == GetWindowThreadProcessId(shell, nullptr))) {
        return "elle appartient au bureau";
    }
    return nullptr;
}

} // namespace

std::unique_ptr<ui::NativeWindow> OpenPreviewWindow(ui::TForm& form, void* parent) {
    HWND hwnd = static_cast<HWND>(parent);
    const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    if (hwnd == nullptr || !IsWindow(hwnd)) {
        throw ui::Exception("la fenêtre de l'aperçu " + id + " n'existe pas");
    }
    if (const char* why = NotAPreviewParent(hwnd)) {
        throw ui::Exception("la fenêtre " + id + " ne peut recevoir l'aperçu : " + why);
    }
    return std::make_unique<PreviewWindow>(form, hwnd);
}

namespace {

// On the owned window: the owner takes input again as soon as the window goes away, before the
// system looks for a window to activate, so that the activation returns to the owner.
LRESULT CALLBACK OwnedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR owner) {
    if ((message == WM_SHOWWINDOW && wParam == FALSE) || message == WM_DESTROY) {
        EnableWindow(reinterpret_cast<HWND>(owner), TRUE);
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, OwnedProc, 1);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

ModalOwner::ModalOwner(ui::TForm& form, void* owner) {
    form.HandleNeeded();
    auto* window = dynamic_cast<ui::win32::Win32Window*>(form.Native());
    HWND hwnd = static_cast<HWND>(owner);
    if (window == nullptr || hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    HWND own = static_cast<HWND>(window->Handle());
    SetWindowLongPtrW(own, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd));
    // EnableWindow answers whether the window was disabled before.
    if (EnableWindow(hwnd, FALSE) == FALSE) {
        owner_ = hwnd;
        SetWindowSubclass(own, OwnedProc, 1, reinterpret_cast<DWORD_PTR>(hwnd));
    }
}

ModalOwner::~ModalOwner() {
    HWND owner = static_cast<HWND>(owner_);
    if (owner != nullptr && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
    }
}

} // namespace saver::windows
