#include "ui/Forms.h"

#include "ui/Controls.h"
#include "ui/Timer.h"
#include "ui/Utf8.h"

#include <algorithm>
#include <chrono>

namespace ui {

TApplication* Application = nullptr;

namespace {

// Runs an action when the scope is left, normally or by an error.
template <class Action> class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

} // namespace

// ---- TForm ---------------------------------------------------------------------------------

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
        // Tab and Shift+Tab move the focus; they never reach the window's key handler.
        const bool focusKey = event.Key == vkTab && (event.Shift & (ssCtrl | ssAlt)) == 0;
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

// ---- TApplication --------------------------------------------------------------------------

namespace {

// The code page's own lower-casing (Windows-1252, the system code page of the program's
// texts): the capitals A to Z, À to Þ but the multiplication sign, Š, Œ, Ž and Ÿ become their
// small letters; any other character is left as it is.
char32_t LowerCaseInCodePage1252(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char32_t>(c + 0x20);
    }
    switch (c) {
    case 0x0160:
        return 0x0161;
    case 0x0152:
        return 0x0153;
    case 0x017D:
        return 0x017E;
    case 0x0178:
        return 0x00FF;
    default:
        return c;
    }
}

} // namespace

std::string TitleFromExePath(const std::string& exePath) {
    std::string_view name = exePath;
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    std::string title;
    bool first = true;
    for (std::string_view character : Utf8Characters(name)) {
        const std::u32string decoded = DecodeUtf8(character);
        if (first || decoded.size() != 1 || decoded[0] == kReplacementCharacter) {
            title += character; // the first as it is; a malformed sequence too
        } else {
            AppendUtf8(title, LowerCaseInCodePage1252(decoded[0]));
        }
        first = false;
    }
    return title;
}

TApplication::TApplication(Backend& backend, const std::string& exePath)
    : backend_(backend), title_(TitleFromExePath(exePath)) {
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) {
        TForm* last = forms_.back().get();
        last->Hide();
        last->DestroyHandle();
        forms_.pop_back(); // destroys the form, its controls and its timers
        if (main_form_ == last) {
            main_form_ = nullptr;
        }
    }
}

void TApplication::FreeForm(TForm* form) {
    auto it = std::find_if(forms_.begin(), forms_.end(),
                           [form](const std::unique_ptr<TForm>& f) { return f.get() == form; });
    if (it == forms_.end()) {
        return;
    }
    form->Hide();
    form->DestroyHandle();
    std::unique_ptr<TForm> owned = std::move(*it);
    forms_.erase(it);
    if (main_form_ == form) {
        main_form_ = nullptr;
    }
    owned.reset();
}

void TApplication::FormDestroyed(TForm& form) {
    // Input still queued for a destroyed window is dropped.
    for (Message& m : queue_) {
        if (m.input.Form == &form) {
            m.input.Form = nullptr;
        }
    }
}

std::vector<TForm*> TApplication::OtherForms(const TForm* except) const {
    std::vector<TForm*> out;
    for (const auto& f : forms_) {
        if (f.get() != except) {
            out.push_back(f.get());
        }
    }
    return out;
}

bool TApplication::Owns(const TForm* form) const {
    return std::any_of(forms_.begin(), forms_.end(),
                       [form](const std::unique_ptr<TForm>& f) { return f.get() == form; });
}

void TApplication::RegisterTimer(TTimer& timer) {
    timers_.push_back(&timer);
}

void TApplication::UnregisterTimer(TTimer& timer) {
    std::erase(timers_, &timer);
}

void TApplication::PostEvent(WindowEvent event) {
    queue_.push_back(Message{false, std::move(event)});
}

void TApplication::Terminate() {
    queue_.push_back(Message{true, {}});
}

void TApplication::PixelsChanged(const TForm& form) {
    // A handler that draws for longer than a frame without waiting is seen as it draws. Only a
    // real clock moves while a handler runs.
    Clock& clock = GetClock();
    if (clock.IsReal() && form.PushDue() && clock.Now() >= *form.PushDue()) {
        FlushAll();
    }
}

void TApplication::FlushAll() {
    FlushDue(std::nullopt);
}

void TApplication::FlushDue(std::optional<Instant> by) {
    for (const auto& f : forms_) {
        if (f->PushDue() && (!by || *f->PushDue() <= *by)) {
            f->FlushPixels();
        }
    }
}

bool TApplication::ProcessMessage(bool takeQuit) {
    // The backend is asked for input only when nothing posted waits, so that each event
    // reaches the queue after the one before it has been dispatched (a typed character is
    // then added to the box's text as the character before it left it).
    const auto takeable = [takeQuit](const Message& m) { return takeQuit || !m.quit; };
    if (std::none_of(queue_.begin(), queue_.end(), takeable)) {
        backend_.Poll(*this);
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->quit) {
            if (!takeQuit) {
                continue; // a notice's loop leaves the quit request where it is
            }
            queue_.erase(it);
            terminated_ = true;
            // The windows close without another wait: what was drawn last is shown first.
            FlushAll();
            return true;
        }
        WindowEvent input = std::move(it->input);
        queue_.erase(it);
        Dispatch(input);
        return true;
    }
    TTimer* next = nullptr;
    const Instant now = GetClock().Now();
    for (TTimer* t : timers_) {
        if (t->due_ && *t->due_ <= now && (next == nullptr || *t->due_ < *next->due_)) {
            next = t;
        }
    }
    if (next == nullptr) {
        return false;
    }
    next->TakeTick(now);
    DispatchTimer(*next);
    return true;
}

void TApplication::Dispatch(const WindowEvent& event) {
    if (event.Form == nullptr || !Owns(event.Form)) {
        return; // its window is gone
    }
    if (event.kind == WindowEvent::Kind::Expose) {
        event.Form->Exposed(event.Area);
        return;
    }
    if (notice_depth_ > 0) {
        return; // a notice holds every window disabled
    }
    try {
        event.Form->DispatchInput(event);
    } catch (...) {
        HandleException(std::current_exception());
    }
    FlushDue(GetClock().Now());
    backend_.HandlerFinished();
}

void TApplication::DispatchTimer(TTimer& timer) {
    try {
        // A copy: the handler may reassign or destroy the timer's handler.
        TNotifyEvent handler = timer.on_timer_;
        if (handler) {
            handler(&timer);
        }
    } catch (...) {
        HandleException(std::current_exception());
    }
    FlushDue(GetClock().Now());
    backend_.HandlerFinished();
}

void TApplication::Idle() {
    std::optional<Instant> deadline;
    for (TTimer* t : timers_) {
        if (t->due_ && (!deadline || *t->due_ < *deadline)) {
            deadline = t->due_;
        }
    }
    // Changes whose frame ends before the next tick are pushed now; the others wait for the
    // changes of the next tick, to be pushed with them.
    FlushDue(deadline);
    backend_.Wait(deadline, *this);
}

void TApplication::HandleMessage() {
    if (!ProcessMessage(true)) {
        Idle();
    }
}

void TApplication::Run() {
    if (main_form_ != nullptr && ShowMainForm) {
        main_form_->Show();
    }
    do {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(std::current_exception());
        }
    } while (!terminated_);
}

void TApplication::HandleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackendFailure&) {
        throw; // not the program's error: the run ends here
    } catch (const EAbort&) {
        // Dropped silently.
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowException(Exception(e.what()));
    } catch (...) {
        ShowException(Exception(""));
    }
}

void TApplication::ShowException(const Exception& error) {
    std::string text = error.Message();
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    ShowNotice(text, MessageIcon::Stop);
}

int TApplication::RunShowingErrors(const std::function<void()>& body) {
    try {
        try {
            body();
        } catch (const BackendFailure&) {
            throw;
        } catch (const Exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(Exception(""));
        }
    } catch (const BackendFailure&) {
        throw;
    } catch (...) {
        // Even the error box failed; the exit code stays 0 all the same.
    }
    return 0;
}

void TApplication::ShowNotice(const std::string& text, MessageIcon icon) {
    FlushAll();
    std::unique_ptr<NativeNotice> notice = backend_.OpenNotice({text, title_, icon});
    ++notice_depth_;
    const ScopeExit leave([this] { --notice_depth_; });
    while (!notice->Answered()) {
        if (!ProcessMessage(false)) {
            Idle();
        }
    }
}

void ShowMessage(const std::string& text) {
    if (Application != nullptr) {
        Application->ShowNotice(text, MessageIcon::None);
    }
}

} // namespace ui
