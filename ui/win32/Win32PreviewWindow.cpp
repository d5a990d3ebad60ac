// A form's window in a window that the system gives (WindowPlace::Given): a child window
// filling the client area of the parent (the system's preview in a screen saver's settings
// page), drawn from the form's surface, that follows the parent's size and takes no input.
// The parent gone, the form is told that its window is gone.

#include "ui/Exceptions.h"
#include "ui/Forms.h"
#include "ui/win32/SystemMessage.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/Win32Internal.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace ui::win32 {

namespace {

constexpr const wchar_t* kPreviewClass = L"PluiePreview";

// The window looks at its parent's size this often: the parent's WM_SIZE goes to the
// parent's owner, not to us.
constexpr UINT kFollowTimer = 1;
constexpr UINT kFollowPeriodMs = 200;

class PreviewWindow final : public NativeWindow {
public:
    PreviewWindow(Win32Backend& backend, TForm& form, HWND parent)
        : backend_(backend), form_(form), parent_(parent) {
        RegisterClass();
        RECT r{};
        GetClientRect(parent, &r);
        hwnd_ = CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                std::max(1L, r.right - r.left), std::max(1L, r.bottom - r.top),
                                parent, nullptr, GetModuleHandleW(nullptr), this);
        if (hwnd_ == nullptr) {
            throw Exception("la fenêtre de l'aperçu ne peut être ouverte : " +
                            SystemMessage(GetLastError()));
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

    void Show(ShowState /*state*/) override {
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
    TSize ClientSize() const override {
        RECT r{};
        if (hwnd_ != nullptr) {
            GetClientRect(hwnd_, &r);
        }
        return {r.right - r.left, r.bottom - r.top};
    }
    void PushPixels(const TRect& area) override {
        // The parent may be gone without a word to this process (its owner ended).
        if (hwnd_ == nullptr || !IsWindow(parent_)) {
            Gone();
            return;
        }
        if (IsWindowVisible(hwnd_)) {
            PushSurface(hwnd_, form_.Surface(), area);
        }
    }
    void ControlChanged(TControl& /*control*/) override {}

private:
    // Tells the form once that nothing it draws shows any more.
    void Gone() {
        if (!gone_) {
            gone_ = true;
            backend_.Queue(WindowEvent::WindowGone(form_));
        }
    }

    // Gives the window the size of the parent's client area when that changed; the form's
    // surface follows at its next look at the size.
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
            const TRect area = PaintFromSurface(hwnd, self->form_.Surface(),
                                                static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            if (!area.IsEmpty()) {
                self->backend_.Queue(WindowEvent::Expose(self->form_, area));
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
            // The parent destroyed its children: nothing drawn shows any more.
            if (self->hwnd_ == hwnd) {
                self->hwnd_ = nullptr;
                self->Gone();
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    Win32Backend& backend_;
    TForm& form_;
    HWND parent_;
    HWND hwnd_ = nullptr;
    bool gone_ = false;
};

// Why window cannot hold a preview, or nullptr when it can. The system's preview is a child
// window inside its settings page, and it goes away with the page. A window inside the
// desktop's own (the desktop window, whose children are the top-level windows, or the shell's
// windows that draw the desktop) never goes away, and a top-level window is a program's whole
// window: the form would cover it, or the whole screen, with nothing to end it, since the
// window takes no input.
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

std::unique_ptr<NativeWindow> OpenPreviewWindow(Win32Backend& backend, TForm& form,
                                                std::uint64_t parent) {
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(parent));
    const std::string id = std::to_string(parent);
    if (hwnd == nullptr || !IsWindow(hwnd)) {
        throw Exception("la fenêtre de l'aperçu " + id + " n'existe pas");
    }
    if (const char* why = NotAPreviewParent(hwnd)) {
        throw Exception("la fenêtre " + id + " ne peut recevoir l'aperçu : " + why);
    }
    // The child is drawn at its parent's DPI awareness, as the parent's other children are.
    UseAwarenessOf(hwnd);
    return std::make_unique<PreviewWindow>(backend, form, hwnd);
}

} // namespace ui::win32
