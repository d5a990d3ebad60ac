/*
 * Runs the library without a display, against memory and a virtual clock. Scripted input goes into
 * a queue, Poll runs the actions that are due and then hands at most one queued input to the sink,
 * and Wait jumps the clock to the next instant at which something can happen before it polls.
 * Window and notice handles keep an index into records owned by the backend, so the records
 * outlive the handles and can be inspected afterwards. The first failure is stored and thrown
 * again by later calls to Poll, Wait and OpenNotice.
 */
#include "ui/headless/HeadlessBackend.h"

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Utf8.h"

#include <algorithm>
#include <string>

namespace ui::headless {

namespace {

long long SecondsOf(Duration d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

} // namespace

class HeadlessBackend::Native final : public NativeWindow {
public:
    Native(HeadlessBackend& backend, std::size_t index, TForm& form)
        : backend_(backend), index_(index), form_(form) {}
    // The record stays in the list for later inspection. Clearing Form keeps Find and the
    // typed-character check from matching a form that may no longer exist, or a new one at the
    // same address.
    ~Native() override {
        Window& w = Record();
        w.Visible = false;
        w.Destroyed = true;
        w.Form = nullptr;
    }

    void Show(ShowState state) override {
        Window& w = Record();
        w.Caption = form_.Caption;
        w.State = state;
        w.Visible = true;
        ++w.Shows;
        const TSize size = ClientSize();
        // Resizing keeps overlapping pixels, so going through 0 x 0 first drops what an earlier
        // showing left and the new screen starts all black.
        w.Screen.SetSize(0, 0);
        w.Screen.SetSize(size.Width, size.Height);
        backend_.Log.push_back("show " + w.Caption);
    }
    void Hide() override {
        Window& w = Record();
        // Hiding a window that is already hidden leaves no second log entry.
        if (w.Visible) {
            w.Visible = false;
            backend_.Log.push_back("hide " + w.Caption);
        }
    }
    void SetEnabled(bool enabled) override { Record().Enabled = enabled; }
    // A Given or Covering window reports the size in its record; an Own window has none and
    // follows the form, or the whole screen when maximized.
    TSize ClientSize() const override {
        const Window& w = backend_.windows_[index_];
        if (w.Place.kind != WindowPlace::Kind::Own) {
            return w.Size;
        }
        if (form_.WindowState == TWindowState::wsMaximized) {
            return backend_.screen_;
        }
        return {form_.ClientWidth, form_.ClientHeight};
    }
    void PushPixels(const TRect& area) override {
        Window& w = Record();
        if (!w.Visible || w.Gone) {
            return;
        }
        const TBitmap& src = form_.Surface();
        // The surface and the screen image can differ in size, since the screen is sized only by
        // Show. Clipping to the smaller of both keeps the row copies inside each bitmap.
        const TRect r = Intersect(area, TRect{0, 0, std::min(src.Width(), w.Screen.Width()),
                                              std::min(src.Height(), w.Screen.Height())});
        for (int y = r.Top; y < r.Bottom; ++y) {
            std::copy(src.ScanLine(y) + r.Left, src.ScanLine(y) + r.Right,
                      w.Screen.ScanLine(y) + r.Left);
        }
        // Counts the call even when clipping left nothing to copy. Two pushes at one virtual
        // instant add 2 here but a single entry to PushTimes.
        ++w.PixelPushes;
        const Instant now = backend_.clock_.Now();
        if (w.PushTimes.empty() || w.PushTimes.back() != now) {
            w.PushTimes.push_back(now);
        }
    }
    Duration FramePeriod() const override { return backend_.FramePeriod; }
    void ControlChanged(TControl&) override {}

private:
    Window& Record() { return backend_.windows_[index_]; }
    HeadlessBackend& backend_;
    std::size_t index_;
    TForm& form_;
};

class HeadlessBackend::NoticeHandle final : public NativeNotice {
public:
    NoticeHandle(HeadlessBackend& backend, std::size_t index) : backend_(backend), index_(index) {}
    // Looks the notice up by index each time, because Notices is a vector whose elements move when
    // it grows. Entries must therefore not be removed while a handle is in use.
    bool Answered() const override { return backend_.Notices[index_].Answered.has_value(); }

private:
    HeadlessBackend& backend_;
    std::size_t index_;
};

HeadlessBackend::HeadlessBackend(TSize screen, std::uint32_t startSeconds)
    : clock_(startSeconds), screen_(screen) {}

HeadlessBackend::~HeadlessBackend() = default;

std::vector<Monitor> HeadlessBackend::Monitors() {
    if (!MonitorList.empty()) {
        return MonitorList;
    }
    return {Monitor{TRect{0, 0, screen_.Width, screen_.Height}, 1, true}};
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(TForm& form) {
    windows_.emplace_back();
    Window& w = windows_.back();
    w.Form = &form;
    w.Caption = form.Caption;
    w.Place = form.Placement;
    switch (w.Place.kind) {
    case WindowPlace::Kind::Own:
        break;
    case WindowPlace::Kind::Given:
        w.Size = GivenWindowSize;
        break;
    case WindowPlace::Kind::Covering: {
        const int scale = std::max(1, w.Place.Covered.Scale);
        const TRect& area = w.Place.Covered.Area;
        // Rounds up so that the scaled window still covers the last pixels: a width of 1025 at
        // scale 2 gives (1025 + 1) / 2 = 513. The scale is held to at least 1, which avoids a
        // division by zero.
        w.Size = {(area.Width() + scale - 1) / scale, (area.Height() + scale - 1) / scale};
        break;
    }
    }
    return std::make_unique<Native>(*this, windows_.size() - 1, form);
}

std::unique_ptr<NativeNotice> HeadlessBackend::OpenNotice(const NoticeRequest& request) {
    ThrowIfFailed();
    Notices.push_back(Notice{request.Text, request.Caption, request.Icon, clock_.Now(), {}});
    const std::size_t index = Notices.size() - 1;
    open_notice_ = index;
    Log.push_back("notice " + request.Text);
    return std::make_unique<NoticeHandle>(*this, index);
}

void HeadlessBackend::AnswerNotice() {
    if (open_notice_) {
        Notices[*open_notice_].Answered = clock_.Now();
        Log.push_back("ok " + Notices[*open_notice_].Text);
        // A notice opened inside another one is answered first; the outer one is open again.
        open_notice_.reset();
        // Walks from the newest notice back. With notices 0 and 1 both open, answering 1 makes 0
        // the open one; when none is left unanswered, open_notice_ stays empty.
        for (std::size_t i = Notices.size(); i-- > 0;) {
            if (!Notices[i].Answered) {
                open_notice_ = i;
                break;
            }
        }
    }
}

// The running order number breaks ties, so actions set for the same instant run in the order they
// were added.
void HeadlessBackend::At(Instant when, std::function<void()> action) {
    actions_.push_back(Action{when, next_order_++, std::move(action)});
}

void HeadlessBackend::Post(PendingEvents input) {
    pending_.push_back(std::move(input));
}

void HeadlessBackend::Click(TForm& form, int x, int y, TMouseButton button) {
    Press(form, x, y, button);
    Release(form, x, y, button);
}

void HeadlessBackend::Press(TForm& form, int x, int y, TMouseButton button) {
    Post(WindowEvent::MouseDown(form, button, x, y));
}

void HeadlessBackend::Release(TForm& form, int x, int y, TMouseButton button) {
    Post(WindowEvent::MouseUp(form, button, x, y));
}

void HeadlessBackend::Key(TForm& form, std::uint16_t key, TShiftState shift) {
    Post(WindowEvent::KeyDown(form, key, shift));
}

void HeadlessBackend::CloseRequest(TForm& form) {
    Post(WindowEvent::CloseRequest(form));
}

void HeadlessBackend::MovePointer(TForm& form, int x, int y) {
    Post(WindowEvent::PointerMoved(form, x, y));
}

void HeadlessBackend::Wheel(TForm& form, int notches) {
    Post(WindowEvent::Wheel(form, notches));
}

void HeadlessBackend::LoseActivation(TForm& form) {
    Post(WindowEvent::ActivationLost(form));
}

// Form stays set here, unlike in the destructor of Native, so the record is still found; Gone is
// what stops later pushes. The form learns of the loss only when the queued event is delivered.
void HeadlessBackend::DestroyWindow(TForm& form) {
    for (Window& w : windows_) {
        if (w.Form == &form && !w.Gone) {
            w.Gone = true;
            w.Visible = false;
        }
    }
    Post(WindowEvent::WindowGone(form));
}

void HeadlessBackend::ResizeGivenWindow(TForm& form, TSize size) {
    for (Window& w : windows_) {
        if (w.Form == &form && w.Place.kind == WindowPlace::Kind::Given) {
            w.Size = size;
        }
    }
}

void HeadlessBackend::ClickControl(TControl& control, int value) {
    Post(WindowEvent::ControlClick(control, value));
}

void HeadlessBackend::Type(TEdit& edit, const std::string& text) {
    // One edit per character, as typing makes them.
    for (const std::string_view character : Utf8Characters(text)) {
        Post(TypedCharacter{&edit.Parent(), &edit, std::string(character)});
    }
}

void HeadlessBackend::ReplaceText(TEdit& edit, const std::string& text) {
    Post(WindowEvent::TextEdited(edit, text));
}

// Overwrites the screen image at once but leaves the form's surface alone, so the white remains
// until the library handles the queued event and pushes the area again.
void HeadlessBackend::Expose(TForm& form, const TRect& area) {
    for (Window& w : windows_) {
        if (w.Form == &form && w.Visible) {
            const TRect r = Intersect(area, TRect{0, 0, w.Screen.Width(), w.Screen.Height()});
            for (int y = r.Top; y < r.Bottom; ++y) {
                std::fill_n(w.Screen.ScanLine(y) + r.Left, r.Width(), LeftByCoveringWindow);
            }
        }
    }
    Post(WindowEvent::Expose(form, area));
}

void HeadlessBackend::KeyIn(TControl& control, std::uint16_t key, TShiftState shift) {
    Post(WindowEvent::KeyDown(control, key, shift));
}

// Searches newest first, because a form that was given a window again has several records; those
// whose handle is destroyed no longer match.
const HeadlessBackend::Window* HeadlessBackend::Find(const TForm& form) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->Form == &form) {
            return &*it;
        }
    }
    return nullptr;
}

void HeadlessBackend::RunDueActions() {
    // Earliest first; actions added by an action run in a later round.
    while (true) {
        auto it = std::min_element(
            actions_.begin(), actions_.end(), [](const Action& a, const Action& b) {
                return a.When != b.When ? a.When < b.When : a.Order < b.Order;
            });
        if (it == actions_.end() || it->When > clock_.Now()) {
            break;
        }
        // The action is moved out and erased before it runs: it may call At, which can reallocate
        // the vector and invalidate the iterator. An action it adds that is already due runs in
        // the next turn of this loop.
        std::function<void()> run = std::move(it->Run);
        actions_.erase(it);
        run();
    }
    // Checked after the actions, so one of them can answer the notice itself or open another
    // first. The delay counts from the opening of the newest unanswered notice.
    if (AutoAnswer && open_notice_ &&
        clock_.Now() >= Notices[*open_notice_].Opened + NoticeAnswerDelay) {
        AnswerNotice();
    }
}

void HeadlessBackend::Poll(EventSink& sink) {
    ThrowIfFailed();
    RunDueActions();
    if (pending_.empty()) {
        return;
    }
    // One event per poll: the library dispatches it before it polls again, so a typed
    // character is resolved against the box's text with the characters before it.
    PendingEvents input = std::move(pending_.front());
    pending_.pop_front();
    if (auto* typed = std::get_if<TypedCharacter>(&input)) {
        // A character typed into a box whose window is gone reaches nothing.
        if (std::none_of(windows_.begin(), windows_.end(),
                         [typed](const Window& w) { return w.Form == typed->Form; })) {
            return;
        }
        // Typed over a whole selected text, the character replaces it; else it is added at the
        // end, where the caret is.
        const TEdit& edit = *typed->Edit;
        sink.PostEvent(WindowEvent::TextEdited(
            *typed->Edit,
            (edit.WholeTextSelected() ? std::string() : edit.Text()) + typed->Character));
        return;
    }
    sink.PostEvent(std::move(std::get<WindowEvent>(input)));
}

// The earliest instant at which the script itself acts: an action or the automatic answer. Queued
// input is not counted, as Wait delivers it before asking.
std::optional<Instant> HeadlessBackend::NextEvent() const {
    std::optional<Instant> next;
    for (const Action& a : actions_) {
        if (!next || a.When < *next) {
            next = a.When;
        }
    }
    if (AutoAnswer && open_notice_) {
        const Instant answer = Notices[*open_notice_].Opened + NoticeAnswerDelay;
        if (!next || answer < *next) {
            next = answer;
        }
    }
    return next;
}

void HeadlessBackend::Wait(std::optional<Instant> deadline, EventSink& sink) {
    ThrowIfFailed();
    // Input already queued is delivered without moving the clock.
    if (!pending_.empty()) {
        Poll(sink);
        return;
    }
    const std::optional<Instant> event = NextEvent();
    // With no timer deadline, no action and no automatic answer due, nothing could end the wait,
    // so the run fails instead of hanging.
    if (!deadline && !event) {
        Fail("headless run: nothing can happen any more, the loop would wait for ever");
    }
    // The earlier of the two that are set; at least one is.
    Instant until = deadline ? *deadline : *event;
    // With a deadline at 500 ms and an action at 200 ms, the clock stops at 200 ms and the caller
    // has to wait again for the rest.
    if (event && *event < until) {
        until = *event;
    }
    // Tested before the clock moves; reaching the limit exactly is still allowed.
    if (until > Limit) {
        Fail("headless run: virtual time limit reached (" + std::to_string(SecondsOf(Limit)) +
             " s)");
    }
    clock_.AdvanceTo(until);
    Poll(sink);
}

void HeadlessBackend::Fail(const std::string& cause) {
    // Stored before the throw, so that ThrowIfFailed can repeat the same cause if a caller
    // swallows the exception.
    failure_ = cause;
    throw BackendFailure(cause);
}

void HeadlessBackend::ThrowIfFailed() const {
    if (failure_) {
        throw BackendFailure(*failure_);
    }
}

// Charges the set cost to virtual time, so slow handlers can make timers and actions late; with a
// cost of 0 the clock stands still.
void HeadlessBackend::HandlerFinished() {
    clock_.Advance(HandlerCost);
}

} // namespace ui::headless
