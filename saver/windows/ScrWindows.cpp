#include "saver/windows/ScrWindows.h"

#include "launcher/UserSettings.h"
#include "saver/SaverRain.h"
#include "ui/Exceptions.h"
#include "ui/win32/Win32Backend.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

namespace saver::windows {

namespace fs = std::filesystem;

namespace {

// How far the mouse may drift from where the run first saw it before the run ends: a nudged
// table or a trembling hand should not end it.
constexpr int kMouseSlack = 4;

constexpr const wchar_t* kPreviewClass = L"PluiePreview";

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 ? std::wstring(text, n) : L"erreur " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    return ui::win32::Utf8(message);
}

// Puts the rows of area of surface on the window at once, as the backend's windows do.
void PushSurface(HWND hwnd, const ui::TBitmap& surface, const ui::TRect& area) {
    const ui::TRect r = ui::Intersect(area, ui::TRect{0, 0, surface.Width(), surface.Height()});
    if (r.IsEmpty()) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = surface.Width();
    info.bmiHeader.biHeight = -r.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(hwnd);
    SetDIBitsToDevice(dc, r.Left, r.Top, static_cast<DWORD>(r.Width()),
                      static_cast<DWORD>(r.Height()), r.Left, 0, 0, static_cast<UINT>(r.Height()),
                      surface.ScanLine(r.Top), &info, DIB_RGB_COLORS);
    ReleaseDC(hwnd, dc);
}

// ---- The full-screen window ----------------------------------------------------------------

class FullScreenWindow final : public ui::NativeWindow {
public:
    explicit FullScreenWindow(std::unique_ptr<ui::NativeWindow> inner) : inner_(std::move(inner)) {
        auto* window = dynamic_cast<ui::win32::Win32Window*>(inner_.get());
        hwnd_ = window != nullptr ? static_cast<HWND>(window->Handle()) : nullptr;
        if (hwnd_ != nullptr) {
            SetWindowSubclass(hwnd_, InputProc, 1, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    ~FullScreenWindow() override {
        if (hwnd_ != nullptr) {
            RemoveWindowSubclass(hwnd_, InputProc, 1);
        }
    }
    FullScreenWindow(const FullScreenWindow&) = delete;
    FullScreenWindow& operator=(const FullScreenWindow&) = delete;

    void Show(ui::ShowState state) override {
        inner_->Show(state);
        // Where the mouse is when the rain appears is where it must stay; the first move
        // reported may already come from a hand on the mouse.
        POINT at{};
        if (!mouse_ && GetCursorPos(&at)) {
            mouse_ = at;
        }
        if (hwnd_ != nullptr) {
            SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    void Hide() override { inner_->Hide(); }
    void SetEnabled(bool enabled) override { inner_->SetEnabled(enabled); }
    ui::TSize ClientSize() const override { return inner_->ClientSize(); }
    void PushPixels(const ui::TRect& area) override { inner_->PushPixels(area); }
    ui::Duration FramePeriod() const override { return inner_->FramePeriod(); }
    void ControlChanged(ui::TControl& control) override { inner_->ControlChanged(control); }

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

    std::unique_ptr<ui::NativeWindow> inner_;
    HWND hwnd_ = nullptr;
    std::optional<POINT> mouse_;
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

    void Show(ui::ShowState /*state*/) override {
        if (hwnd_ != nullptr) {
            ShowWindow(hwnd_, SW_SHOWNA);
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
            PushSurface(hwnd_, form_.Surface(), area);
        }
        // As the backend's windows: under Wine the drawing is seen once the queue is looked at.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    void ControlChanged(ui::TControl& /*control*/) override {}

private:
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
            // What the surface holds, black where it has nothing yet.
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(hwnd, &ps);
            PushSurface(
                hwnd, self->form_.Surface(),
                ui::TRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
            return 0;
        }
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

fs::path SettingsFolder() {
    wchar_t* path = nullptr;
    fs::path out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)) &&
        path != nullptr && path[0] != L'\0') {
        out = fs::path(path) / L"pluie";
    }
    CoTaskMemFree(path);
    return out;
}

std::string PrepareSettingsFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return ui::win32::Utf8(folder.wstring()) + " : " +
               (error ? error.message() : std::string("ce n'est pas un dossier"));
    }
    const fs::path file = folder / pluie::desktop::SettingsFileName;
    // CREATE_NEW: a file that appears meanwhile (a second start at the same moment) is kept.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return {};
        }
        return ui::win32::Utf8(file.wstring()) + " : " + SystemMessage(code);
    }
    const std::string_view bytes = pluie::desktop::StartingSettings;
    DWORD written = 0;
    const bool ok =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (!ok) {
        // No half-written file is left behind: the next start tries again.
        DeleteFileW(file.c_str());
        return ui::win32::Utf8(file.wstring()) + " : " + SystemMessage(code);
    }
    return {};
}

std::unique_ptr<ui::NativeWindow> EndOnInput(std::unique_ptr<ui::NativeWindow> window) {
    return std::make_unique<FullScreenWindow>(std::move(window));
}

std::unique_ptr<ui::NativeWindow> OpenPreviewWindow(ui::TForm& form, void* parent) {
    HWND hwnd = static_cast<HWND>(parent);
    if (hwnd == nullptr || !IsWindow(hwnd)) {
        throw ui::Exception("la fenêtre de l'aperçu " +
                            std::to_string(reinterpret_cast<std::uintptr_t>(parent)) +
                            " n'existe pas");
    }
    return std::make_unique<PreviewWindow>(form, hwnd);
}

void SetOwner(ui::TForm& form, void* owner) {
    auto* window = dynamic_cast<ui::win32::Win32Window*>(form.Native());
    HWND hwnd = static_cast<HWND>(owner);
    if (window == nullptr || hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    SetWindowLongPtrW(static_cast<HWND>(window->Handle()), GWLP_HWNDPARENT,
                      reinterpret_cast<LONG_PTR>(hwnd));
}

} // namespace saver::windows
