#pragma once
// The native side of one form on Qt: a top-level widget that shows the form's surface and, for
// a dialog, one child widget per control at its designed place. The library's state reaches
// the widgets through ControlChanged without coming back as input; what the user does in them
// is queued on the backend as WindowEvents.

#include "ui/Backend.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QKeyEvent;
class QWidget;

namespace ui::x11 {
class ShmImage;
}

namespace ui::qt {

class FormWidget;
class QtBackend;

// One refresh of a display that reports `hertz`; a 60 Hz display when the figure is not a
// plausible refresh rate (zero, negative, not a number: the system could not tell).
Duration FramePeriodOf(double hertz);

// Public so that tests can look at the widgets.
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
    Duration FramePeriod() const override;
    void ControlChanged(TControl& control) override;
    std::shared_ptr<TPixel[]> SurfaceMemory(TSize size) override;

    // The top-level widget of the form.
    QWidget* Widget() const;
    // The widget that mirrors `control` (null for controls that are not shown, like images).
    QWidget* ControlWidget(const TControl& control) const;
    // For a radio group: the button of item `index`.
    QWidget* RadioButton(const TControl& group, int index) const;

    // Used by the widgets.
    TForm& Form() const { return form_; }
    // The shared image that the surface lives in, when the window is painted directly.
    x11::ShmImage* Image() const { return image_.get(); }
    void Queue(WindowEvent event);
    // A key press in the control's widget; true when the widget must not see it.
    bool ControlKey(TControl& control, const QKeyEvent& event);
    // True when Tab moves the focus between controls instead of reaching the form.
    bool HasFocusChain() const { return !tab_chain_.empty(); }

private:
    struct Mirror;
    void BuildControls();
    void BuildTabChain();
    void Update(Mirror& mirror);
    // The X window was destroyed by another program: the library hears it as a close request.
    void DestroyedByOthers();

    QtBackend& backend_;
    TForm& form_;
    bool PaintsFromImage() const;

    std::unique_ptr<FormWidget> widget_;
    std::unique_ptr<x11::ShmImage> image_;
    std::unordered_map<const TControl*, std::unique_ptr<Mirror>> mirrors_;
    std::vector<QWidget*> tab_chain_;
    bool destroyed_by_others_ = false;
};

} // namespace ui::qt
