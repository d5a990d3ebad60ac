#pragma once
// The class library's backend on Qt 6 Widgets: the real desktop.
//
// Map of the mechanism:
// - Every form gets one top-level widget whose paintEvent draws the form's surface (the
//   library's pixels, wrapped in a QImage without a copy). PushPixels repaints a rectangle
//   synchronously, so pixels reach the screen while a long handler is still drawing. A paint
//   that the system asks for (an expose) shows the form's background colour and clears the
//   same pixels in the surface: the window keeps nothing that it was not drawn since.
// - The controls of a form are mirrored as child widgets at their designed places; their
//   signals and events only append InputEvents to the backend's list. Poll and Wait hand the
//   list to the library, so no library code ever runs inside a Qt handler.
// - Wait arms a precise single-shot QTimer at the deadline and runs one
//   processEvents(WaitForMoreEvents): it returns when input, a system event or the timer
//   arrives.
// - Notices are QMessageBoxes shown without a loop of their own; the library runs its loop
//   around them and asks Answered().

#include "ui/Backend.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class QApplication;
class QTimer;
class QWidget;
class QKeyEvent;

namespace ui::qt {

class FormWidget;

class QtBackend final : public Backend {
public:
    // Owns the QApplication; Qt takes its own options out of argv.
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // ---- Backend
    Clock& GetClock() override { return clock_; }
    const TFormatSettings& FormatSettings() const override { return format_; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override;
    void Poll(InputSink& sink) override;
    void Wait(std::optional<Instant> deadline, InputSink& sink) override;

    // The icon of every window (PNG data); an unreadable picture leaves Qt's default.
    void SetApplicationIcon(std::span<const std::uint8_t> png);

    // Used by the windows: input seen by a widget, handed to the library by Poll or Wait.
    void Queue(InputEvent event);
    // The family that stands in for the library's font names.
    const std::string& FontFamily() const { return font_family_; }

private:
    void Deliver(InputSink& sink);

    int argc_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTimer> wake_;
    SteadyClock clock_;
    TFormatSettings format_;
    std::string font_family_;
    std::vector<InputEvent> pending_;
};

// The native side of one form. Public so that tests can look at the widgets.
class QtWindow final : public NativeWindow {
public:
    QtWindow(QtBackend& backend, TForm& form);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    void Show(ShowState state) override;
    void Hide() override;
    void SetEnabled(bool enabled) override;
    TSize ClientSize() const override;
    void PushPixels(const TRect& area) override;
    void ControlChanged(TControl& control) override;

    // The top-level widget of the form.
    QWidget* Widget() const;
    // The widget that mirrors `control` (null for controls that are not shown, like images).
    QWidget* ControlWidget(const TControl& control) const;
    // For a radio group: the button of item `index`.
    QWidget* RadioButton(const TControl& group, int index) const;

    // Used by the widgets.
    TForm& Form() const { return form_; }
    void Queue(InputEvent event) { backend_.Queue(std::move(event)); }
    // A key press in the control's widget; true when the widget must not see it.
    bool ControlKey(TControl& control, const QKeyEvent& event);
    // True when Tab moves the focus between controls instead of reaching the form.
    bool HasFocusChain() const { return !tab_chain_.empty(); }

private:
    struct Mirror;
    void BuildControls();
    void BuildTabChain();
    void Update(Mirror& mirror);

    QtBackend& backend_;
    TForm& form_;
    std::unique_ptr<FormWidget> widget_;
    std::unordered_map<const TControl*, std::unique_ptr<Mirror>> mirrors_;
    std::vector<QWidget*> tab_chain_;
};

// The virtual key code and shift state of a Qt key event (letters 'A'..'Z', digits, VK_...).
std::uint16_t VirtualKey(const QKeyEvent& event);
TShiftState ShiftStateOf(const QKeyEvent& event);

} // namespace ui::qt
