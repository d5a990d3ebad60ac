// The application object: its forms and timers, the queue of its messages and the loop that
// takes them (ProcessMessage, Run), the title, and the notices and errors it shows.
#include "ui/Forms.h"

#include "ui/CodePage1252.h"
#include "ui/ScopeExit.h"
#include "ui/Timer.h"
#include "ui/Utf8.h"

#include <algorithm>

namespace ui {

TApplication* Application = nullptr;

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
    if (main_form_ != nullptr) {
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

