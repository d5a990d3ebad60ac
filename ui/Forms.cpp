// The forms of the library: their controls and the keyboard focus among them, their native
// window (made, shown, hidden, exposed, resized), their pixels on the way to the screen, the
// modal loop and the events that reach the form and its controls. The application object is
// in Application.cpp.
#include "ui/Forms.h"

#include "ui/Controls.h"
#include "ui/ScopeExit.h"

#include <algorithm>

namespace ui {

TForm::TForm(TApplication& app, std::string name)
    : TComponent(std::move(name)), app_(app), canvas_(surface_, this) {}

TForm::~TForm() {
    DestroyHandle();
    app_.FormDestroyed(*this);
}

void TForm::AddControl(TControl& control) {
    controls_.push_back(&control);
}

void TForm::RemoveControl(TControl& control) {
    std::erase(controls_, &control);
    if (active_ == &control) {
        active_ = nullptr;
    }
}

namespace {

// Edit boxes and radio groups take the keyboard; labels, flat buttons, up-down arrows and
// images do not, whatever their tab order.
bool IsTabStop(const TControl& control) {
    return control.TabOrder >= 0 && (control.ControlKind() == TControl::Kind::Edit ||
                                     control.ControlKind() == TControl::Kind::RadioGroup);
}

} // namespace

void TForm::FocusControl(TControl& control, TFocusCause cause) {
    active_ = &control;
    if (control.ControlKind() == TControl::Kind::Edit) {
        auto& edit = static_cast<TEdit&>(control);
        if (cause == TFocusCause::Click) {
            edit.ClearSelection();
        } else {
            edit.SelectAll();
        }
    }
}

void TForm::FocusNext(bool backwards) {
    std::vector<TControl*> stops;
    for (TControl* c : controls_) {
        if (IsTabStop(*c)) {
            stops.push_back(c);
        }
    }
    if (stops.empty()) {
        return;
    }
    std::stable_sort(stops.begin(), stops.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder < b->TabOrder;
    });
    auto it = std::find(stops.begin(), stops.end(), active_);
    std::size_t next = 0;
    if (it != stops.end()) {
        const auto at = static_cast<std::size_t>(it - stops.begin());
        next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    } else if (backwards) {
        next = stops.size() - 1;
    }
    FocusControl(*stops[next], TFocusCause::Keyboard);
}

void TForm::HandleNeeded() {
    if (native_ != nullptr) {
        return;
    }
    if (surface_.Empty()) {
        surface_.SetSize(ClientWidth, ClientHeight);
    }
    native_ = app_.GetBackend().CreateNativeWindow(*this);
    for (TControl* control : std::vector<TControl*>(controls_)) {
        control->HandleCreated();
    }
}

void TForm::DestroyHandle() {
    if (native_ != nullptr) {
        native_->Hide();
        native_.reset();
    }
    visible_ = false;
}

void TForm::BeforeDraw() {
    HandleNeeded();
}

void TForm::Changed(const TRect& area) {
    if (!visible_) {
        return; // a hidden window keeps nothing of what is drawn on it
    }
    // One rectangle around everything changed since the last push: one request per frame to
    // the display (on the Qt backend one shared-memory put, or one repaint where the window
    // is painted by Qt), which is fewer than a few separate columns would make, although it
    // takes the unchanged pixels between the columns along.
    if (!dirty_) {
        push_due_ = app_.GetClock().Now() + native_->FramePeriod();
        dirty_ = area;
    } else {
        dirty_ = Union(*dirty_, area);
    }
    app_.PixelsChanged(*this);
}

void TForm::BeforeBusyWait() {
    if (push_due_) {
        app_.FlushAll();
    }
}

void TForm::FlushPixels() {
    if (native_ != nullptr && visible_ && dirty_) {
        native_->PushPixels(*dirty_);
    }
    dirty_.reset();
    push_due_.reset();
}

void TForm::ResizeSurface(TSize size) {
    // A window that appears paints its black (or face-coloured) background; nothing drawn
    // while it was hidden survives.
    surface_.SetSize(0, 0);
    surface_.SetSize(size.Width, size.Height, native_->SurfaceMemory(size));
    std::fill(surface_.Pixels().begin(), surface_.Pixels().end(), Color);
}

void TForm::Show() {
    HandleNeeded();
    if (visible_) {
        return;
    }
    ShowState state = ShowState::Normal;
    if (WindowState == TWindowState::wsMaximized) {
        state = ShowState::Maximized;
    } else if (WindowState == TWindowState::wsMinimized) {
        state = ShowState::Minimized;
    }
    if (this == app_.MainForm()) {
        // The launcher's wish: minimized wins; maximized applies to a window shown normally.
        const ShowState launcher = app_.GetBackend().LauncherShowState();
        if (launcher == ShowState::Minimized ||
            (launcher == ShowState::Maximized && state == ShowState::Normal)) {
            state = launcher;
        }
    }
    native_->Show(state);
    visible_ = true;
    ResizeSurface(native_->ClientSize());
    dirty_ = TRect{0, 0, surface_.Width(), surface_.Height()};
    FlushPixels();
    // The window appears with the keyboard on its first control in tab order.
    active_ = nullptr;
    FocusNext(false);
}

void TForm::FollowClientSize() {
    if (native_ == nullptr || !visible_) {
        return;
    }
    const TSize size = native_->ClientSize();
    if (size.Width == surface_.Width() && size.Height == surface_.Height()) {
        return;
    }
    ResizeSurface(size);
    dirty_ = TRect{0, 0, surface_.Width(), surface_.Height()};
    FlushPixels();
}

void TForm::Exposed(const TRect& area) {
    if (native_ == nullptr || !visible_) {
        return;
    }
    const TRect r = Intersect(area, TRect{0, 0, surface_.Width(), surface_.Height()});
    if (r.IsEmpty()) {
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::fill_n(surface_.ScanLine(y) + r.Left, r.Width(), Color);
    }
    dirty_ = dirty_ ? Union(*dirty_, r) : r;
    FlushPixels();
}

void TForm::Hide() {
    if (!visible_) {
        return;
    }
    left_pressed_ = false;
    visible_ = false;
    dirty_.reset();
    push_due_.reset();
    if (native_ != nullptr) {
        native_->Hide();
    }
}

void TForm::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        if (native_ != nullptr) {
            native_->SetEnabled(enabled);
        }
    }
}

void TForm::Close() {
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    if (this == app_.MainForm()) {
        app_.Terminate();
    } else {
        Hide();
    }
}

TModalResult TForm::ShowModal() {
    // Every other window is disabled while this one is up, and enabled again afterwards.
    std::vector<TForm*> disabled;
    for (TForm* other : app_.OtherForms(this)) {
        if (other->Enabled()) {
            other->SetEnabled(false);
            disabled.push_back(other);
        }
    }
    modal_ = true;
    ModalResult = mrNone;
    // However the loop is left (a result, or an error passing through), the window is hidden
    // and the windows it disabled are enabled again, those that were not destroyed meanwhile.
    const ScopeExit restore([this, &disabled] {
        Hide();
        modal_ = false;
        for (TForm* other : disabled) {
            if (app_.Owns(other)) {
                other->SetEnabled(true);
            }
        }
    });
    Show();
    while (true) {
        app_.HandleMessage();
        if (app_.Terminated()) {
            ModalResult = mrCancel;
        }
        if (ModalResult != mrNone) {
            return ModalResult;
        }
    }
}

void TForm::AfterConstruction() {
    if (OnCreate) {
        try {
            OnCreate(this);
        } catch (...) {
            app_.HandleException(std::current_exception());
        }
    }
}

void TForm::DispatchInput(const WindowEvent& event) {
    if (!visible_ || !enabled_) {
        return; // a hidden or disabled window gets no input
    }
    if (event.Control != nullptr) {
        if (std::find(controls_.begin(), controls_.end(), event.Control) == controls_.end()) {
            return;
        }
        switch (event.kind) {
        case WindowEvent::Kind::ControlClick:
            // A click into a box or a radio group gives it the keyboard, caret where clicked.
            if (IsTabStop(*event.Control)) {
                FocusControl(*event.Control, TFocusCause::Click);
            }
            event.Control->UserClick(event.Value);
            break;
        case WindowEvent::Kind::TextEdited:
            event.Control->UserText(event.Text);
            break;
        case WindowEvent::Kind::KeyDown:
            if (event.Key == vkTab && (event.Shift & (ssCtrl | ssAlt)) == 0) {
                FocusNext((event.Shift & ssShift) != 0);
            } else {
                event.Control->UserKey(event.Key, event.Shift);
            }
            break;
        default:
            break;
        }
        return;
    }
    switch (event.kind) {
    case WindowEvent::Kind::MouseClick:
        if (OnMouseDown) {
            OnMouseDown(this, event.Button, event.Shift, event.X, event.Y);
        }
        if (event.Button == TMouseButton::mbLeft && OnClick) {
            OnClick(this);
        }
        break;
    case WindowEvent::Kind::MouseDown:
        if (event.Button == TMouseButton::mbLeft) {
            left_pressed_ = true;
        }
        if (OnMouseDown) {
            OnMouseDown(this, event.Button, event.Shift, event.X, event.Y);
        }
        break;
    case WindowEvent::Kind::PointerMoved:
        if (OnMouseMove) {
            OnMouseMove(this, event.Shift, event.X, event.Y);
        }
        break;
    case WindowEvent::Kind::Wheel:
        if (OnMouseWheel) {
            OnMouseWheel(this, event.Value);
        }
        break;
    case WindowEvent::Kind::ActivationLost:
        if (OnDeactivate) {
            OnDeactivate(this);
        }
        break;
    case WindowEvent::Kind::WindowGone:
        if (OnWindowGone) {
            OnWindowGone(this);
        }
        break;
    case WindowEvent::Kind::MouseUp:
        if (event.Button == TMouseButton::mbLeft && left_pressed_) {
            left_pressed_ = false;
            const bool inside = event.X >= 0 && event.Y >= 0 && event.X < surface_.Width() &&
                                event.Y < surface_.Height();
            if (inside && OnClick) {
                OnClick(this);
            }
        }
        break;
    case WindowEvent::Kind::KeyDown: {
        // Tab and Shift+Tab move the focus; they reach the window's key handler only when it
        // wants them.
        const bool focusKey =
            !WantTabs && event.Key == vkTab && (event.Shift & (ssCtrl | ssAlt)) == 0;
        if (focusKey) {
            FocusNext((event.Shift & ssShift) != 0);
        } else if (OnKeyDown) {
            std::uint16_t key = event.Key;
            OnKeyDown(this, key, event.Shift);
        }
        break;
    }
    case WindowEvent::Kind::CloseRequest:
        Close();
        break;
    default:
        break;
    }
}

} // namespace ui
