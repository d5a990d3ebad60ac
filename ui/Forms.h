#pragma once
// Forms and the application object: creation order, message loops, modal windows, notices,
// the error box and the end of a run.
//
// Map of the loops. Every loop is a repetition of HandleMessage (or, for a notice, of the same
// step without taking the quit request). One step takes, in this order: posted messages
// (input and the quit request, first come first served), input that the backend reports when
// nothing posted waits, then the tick of the timer that is due first. With nothing to do it asks
// the backend to wait until the next timer is due or input arrives.
//
// When drawn pixels reach the screen: a window's changes are gathered and pushed together, at the
// latest one frame of its display after the first of them was drawn. They are pushed sooner when
// the drawing is about to busy-wait (TCanvas::BeforeBusyWait), before a loop waits past that
// frame, when a notice opens and when the quit request is taken. At a high tick rate that is one
// push per frame instead of one per tick; a slow drawing is still seen cell by cell.
// Handlers always run to their end; an error leaving one goes to HandleException.

#include "ui/Backend.h"
#include "ui/Classes.h"
#include "ui/Exceptions.h"
#include "ui/Graphics.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TApplication;
class TControl;
class TTimer;

enum class TBorderStyle { bsNone, bsSingle, bsSizeable };
enum class TWindowState { wsNormal, wsMaximized, wsMinimized };
// Where a new window appears: always at the system's default place for a new window. With
// poDefault the system also chooses its size, where the system has a default size for a new
// window of its kind (the Qt backend; on Win32, a window with a frame); with poDefaultPosOnly
// it takes the designed client size. A maximized window covers its screen with either.
enum class TPosition { poDefault, poDefaultPosOnly };
// The mouse pointer over a window: the system's arrow, or nothing at all.
enum class TCursor { crDefault, crNone };

constexpr TPixel clWindowText = Rgb(0, 0, 0);
constexpr TPixel clBtnFace = Rgb(0xF0, 0xF0, 0xF0);
constexpr TPixel clRed = Rgb(0xFF, 0, 0);
constexpr TPixel clBlue = Rgb(0, 0, 0xFF);
constexpr TPixel clYellow = Rgb(0xFF, 0xFF, 0);
constexpr TPixel clWhite = Rgb(0xFF, 0xFF, 0xFF);

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11; // character height in pixels
    TPixel Color = clWindowText;
    bool Bold = false;
};

// How a control receives the focus: a click into it, or else the keyboard (Tab, Shift+Tab)
// or its window appearing.
enum class TFocusCause { Keyboard, Click };

class TForm : public TComponent, private CanvasObserver {
public:
    TForm(TApplication& app, std::string name);
    ~TForm() override;

    // The stored description's window properties.
    std::string Caption;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    bool BorderIcons = true; // system menu, minimise and maximise boxes
    TWindowState WindowState = TWindowState::wsNormal;
    TPosition Position = TPosition::poDefaultPosOnly;
    TPixel Color = clBtnFace;
    int ClientWidth = 0, ClientHeight = 0;
    TFont Font;
    // The pointer over the client area; read when the window is made (a window covering a
    // monitor never shows it).
    TCursor Cursor = TCursor::crDefault;
    // No window of the library has scroll bars: its client area is its surface.

    // Where the window goes (the program's own window unless set); read when the window is
    // made, so set before it exists.
    WindowPlace Placement;

    TNotifyEvent OnCreate;
    TNotifyEvent OnClick;
    TKeyEvent OnKeyDown;
    // Tab and Shift+Tab reach OnKeyDown as every other key does, instead of moving the focus.
    bool WantTabs = false;
    // Any mouse button pressed on the client area (before OnClick, which is the left button's
    // press and release).
    TMouseEvent OnMouseDown;
    // The pointer moved over the client area.
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    // Another program's window took the keyboard from this one.
    TNotifyEvent OnDeactivate;
    // The window no longer exists (its owner destroyed it, or the display went away): nothing
    // drawn is seen any more. Without a handler the form is left as it is.
    TNotifyEvent OnWindowGone;

    TApplication& Application() const { return app_; }

    // The window's canvas. The first draw gives the window its system handle, hidden.
    TCanvas& Canvas() { return canvas_; }
    const TBitmap& Surface() const { return surface_; }
    TBitmap& Surface() { return surface_; }

    bool HandleAllocated() const { return native_ != nullptr; }
    void HandleNeeded();
    NativeWindow* Native() const { return native_.get(); }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    bool Modal() const { return modal_; }

    void Show();
    void Hide();
    // When the client area no longer has the surface's size (a window made by someone else
    // was resized), the surface takes the new size, cleared to the form's colour as when the
    // window appeared, and is pushed whole. Nothing for a hidden window.
    void FollowClientSize();
    // A modal window: the cancel result. The main window: ends the application. Any other: Hide.
    void Close();
    TModalResult ShowModal();
    TModalResult ModalResult = mrNone;

    // Runs OnCreate; an error leaving it is reported and creation goes on.
    virtual void AfterConstruction();

    const std::vector<TControl*>& Controls() const { return controls_; }

    // The control that has the keyboard, if any: the first in tab order when the window
    // appears, then the next or previous one at each Tab or Shift+Tab, or the box clicked
    // into. An edit box that receives it other than by a click selects its whole text.
    TControl* ActiveControl() const { return active_; }
    void FocusControl(TControl& control, TFocusCause cause);

    // Used by the library.
    void AddControl(TControl& control);
    void RemoveControl(TControl& control);
    void SetEnabled(bool enabled);
    void DispatchInput(const WindowEvent& event);
    // The system asked for `area` to be painted again: it shows the form's colour, in the
    // surface too, and is pushed now; only later drawing fills it again. Nothing for a hidden
    // window.
    void Exposed(const TRect& area);
    // Pushes the changes gathered so far to the screen.
    void FlushPixels();
    // When the oldest change not yet pushed must be on the screen; empty when none waits.
    std::optional<Instant> PushDue() const { return push_due_; }
    void DestroyHandle();

private:
    void BeforeDraw() override;
    void Changed(const TRect& area) override;
    void BeforeBusyWait() override;
    void ResizeSurface(TSize size);

    TApplication& app_;
    TBitmap surface_;
    TCanvas canvas_;
    std::unique_ptr<NativeWindow> native_;
    std::vector<TControl*> controls_;
    std::optional<TRect> dirty_; // around everything changed since the last push
    std::optional<Instant> push_due_;
    bool visible_ = false;
    bool enabled_ = true;
    bool modal_ = false;
    // The left button was pressed on the client area and not yet released: its release there
    // is a click.
    bool left_pressed_ = false;
    TControl* active_ = nullptr;
    void FocusNext(bool backwards);
};

class TApplication : public EventSink {
public:
    // exePath: the program file as started; the title is derived from it.
    TApplication(Backend& backend, const std::string& exePath);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Nothing to prepare: the backend is ready when the application is made.
    void Initialize() {}
    // Read by no backend, for none needs it: each window of the library, the main one and
    // the dialogs, carries its own task-bar entry (on Win32 a top-level window that no other
    // owns; on Qt a top-level widget with no parent).
    bool MainFormOnTaskBar = false;

    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return main_form_; }
    Backend& GetBackend() const { return backend_; }
    Clock& GetClock() const { return backend_.GetClock(); }
    const TFormatSettings& FormatSettings() const { return backend_.FormatSettings(); }

    // Creates a form owned by the application and stores it into `ref` before its
    // constructor runs. A failing constructor clears `ref` and passes its error on. The
    // first form created this way becomes MainForm.
    template <class T> void CreateForm(T*& ref);
    // Creates a form owned by the application; the caller stores it afterwards.
    template <class T> T* NewForm();
    // Destroys an owned form (hidden first, its timers with it).
    void FreeForm(TForm* form);

    void Run();
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports the error in flight (EAbort silently). A BackendFailure is not reported: it is
    // thrown on, out of every loop.
    void HandleException(std::exception_ptr error);
    void ShowException(const Exception& error);
    // Runs a program's start and loop: an error that leaves `body` is shown in the error box
    // (anything that is not one of the library's errors with an empty text), and a failure of
    // the error box itself is swallowed. A BackendFailure is thrown on, never shown. Returns
    // the exit code, 0 on every path.
    int RunShowingErrors(const std::function<void()>& body);
    // A notice with an OK button, in its own loop; it waits for OK even when Terminated.
    void ShowNotice(const std::string& text, MessageIcon icon);

    // Exit processing: destroys every owned form, the last created first.
    void DestroyForms();

    // Used by the library.
    void PostEvent(WindowEvent event) override;
    void RegisterTimer(TTimer& timer);
    void UnregisterTimer(TTimer& timer);
    void FormDestroyed(TForm& form);
    void PixelsChanged(const TForm& form);
    // Pushes every window's pending changes.
    void FlushAll();
    std::size_t FormCount() const { return forms_.size(); }
    std::vector<TForm*> OtherForms(const TForm* except) const;
    bool Owns(const TForm* form) const;

private:
    struct Message {
        bool quit = false;
        WindowEvent input;
    };
    template <class T> T* Construct(T** ref);
    // One step of a loop; false when there was nothing to do.
    bool ProcessMessage(bool takeQuit);
    void Idle();
    // Pushes the changes of the windows whose push is due by `by` (all when empty).
    void FlushDue(std::optional<Instant> by);
    void Dispatch(const WindowEvent& event);
    void DispatchTimer(TTimer& timer);
    TForm* FindForm(const TForm* form) const;

    Backend& backend_;
    std::string title_;
    TForm* main_form_ = nullptr;
    bool terminated_ = false;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<TTimer*> timers_;
    std::deque<Message> queue_;
    int notice_depth_ = 0;
};

// The application of this process (set while a TApplication exists).
extern TApplication* Application;

// The library's plain notice: OK button, the application title as caption.
void ShowMessage(const std::string& text);

// The title rule: the file name without its folder, cut before its first "."; the first
// character is left as it is and every later one lower-cased as the Windows-1252 code page
// does it (so "ÉTÉ.EXE" gives "Été" and "pluie" stays "pluie").
std::string TitleFromExePath(const std::string& exePath);

template <class T> T* TApplication::Construct(T** ref) {
    // Storage first, so that `ref` can hold the instance while its constructor runs.
    void* storage = ::operator new(sizeof(T));
    T* instance = static_cast<T*>(storage);
    if (ref != nullptr) {
        *ref = instance;
    }
    try {
        ::new (storage) T(*this);
    } catch (...) {
        if (ref != nullptr) {
            *ref = nullptr;
        }
        ::operator delete(storage);
        throw;
    }
    forms_.emplace_back(instance);
    instance->AfterConstruction();
    return instance;
}

template <class T> void TApplication::CreateForm(T*& ref) {
    T* instance = Construct<T>(&ref);
    if (main_form_ == nullptr) {
        instance->HandleNeeded();
        main_form_ = instance;
    }
}

template <class T> T* TApplication::NewForm() {
    return Construct<T>(nullptr);
}

} // namespace ui
