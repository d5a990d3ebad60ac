#include "saver/SaverRain.h"

#include <atomic>
#include <csignal>

namespace saver {

namespace {

// Lock-free, so that a signal handler may set it; atomic, so that another thread may (the
// watcher of a run over several monitors).
std::atomic<bool> stop_requested{false};
volatile std::sig_atomic_t stop_signal = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

// The finalizer of the SplitMix64 generator: every input bit changes about half the output's.
std::uint64_t Mix(std::uint64_t v) {
    v += 0x9E3779B97F4A7C15u;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9u;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBu;
    return v ^ (v >> 31);
}

// The busy-wait looks at the stop request once in this many iterations, so that its pace
// stays that of the program's own wait.
constexpr std::int64_t kStopCheckMask = (std::int64_t{1} << 14) - 1;
// ... and reads the input once in this many of those looks (2^21 iterations, about a
// millisecond), counted across the waits of the run.
constexpr std::uint64_t kLooksPerInputRead = 128;

// Thrown by the saver's wait once a stop is requested: the tick ends there, with nothing more
// drawn, and the timer's handler ends the run.
struct TickCut {};

// A box that is answered the moment it opens.
class AnsweredNotice final : public ui::NativeNotice {
public:
    bool Answered() const override { return true; }
};

} // namespace

void RequestStop() noexcept {
    stop_requested.store(true, std::memory_order_relaxed);
}

void RequestStopBySignal(int signal) noexcept {
    stop_signal = signal;
    stop_requested.store(true, std::memory_order_relaxed);
}

bool StopRequested() noexcept {
    return stop_requested.load(std::memory_order_relaxed);
}

int StopSignal() noexcept {
    return stop_signal;
}

void ClearStopRequest() noexcept {
    stop_requested.store(false, std::memory_order_relaxed);
    stop_signal = 0;
}

std::uint32_t SaverSeed(std::uint32_t seconds, std::uint64_t process, std::uint64_t window) {
    const std::uint64_t mixed = Mix(Mix(Mix(seconds) ^ process) ^ window);
    return static_cast<std::uint32_t>(mixed ^ (mixed >> 32));
}

std::int64_t SpinWaitUnlessStopped(const volatile std::int32_t& spinCount) {
    std::uint64_t looks = 0;
    return SpinWaitReadingInput(spinCount, looks, {});
}

std::int64_t SpinWaitReadingInput(const volatile std::int32_t& spinCount, std::uint64_t& looks,
                                  const std::function<void()>& readInput) {
    std::int64_t i = 0;
    while (i < spinCount) {
        ++i;
        if ((i & kStopCheckMask) == 0) {
            if (++looks % kLooksPerInputRead == 0 && readInput) {
                readInput();
            }
            if (StopRequested()) {
                break;
            }
        }
    }
    return i;
}

void TSaverRain::InputDuringTick::PostEvent(ui::WindowEvent event) {
    // As the window's own handlers take them between ticks (a left click, a key, the window
    // closed), except that a left button ends the run as it goes down, as on the covering
    // windows: the rest of the click would only come after the tick.
    const bool ends = event.Form == &rain_ && event.Control == nullptr &&
                      (event.kind == ui::WindowEvent::Kind::KeyDown ||
                       event.kind == ui::WindowEvent::Kind::CloseRequest ||
                       ((event.kind == ui::WindowEvent::Kind::MouseDown ||
                         event.kind == ui::WindowEvent::Kind::MouseClick) &&
                        event.Button == ui::TMouseButton::mbLeft));
    if (ends && rain_.end_on_input_) {
        RequestStop();
    }
    // The window gone ends the run at once: nothing drawn shows any more.
    if (event.Form == &rain_ && event.kind == ui::WindowEvent::Kind::WindowGone) {
        rain_.WindowGone();
    }
    // Everything still reaches the window, after the tick, as if read then.
    rain_.Application().PostEvent(std::move(event));
}

void TSaverRain::Wait() {
    // The input that comes during the tick is read during its waits: with a large count one
    // tick lasts many seconds, and the saver must end within a moment of a click or a key.
    SpinWaitReadingInput(SpinCount, input_looks_,
                         [this] { Application().GetBackend().Poll(input_during_tick_); });
    if (StopRequested()) {
        throw TickCut{};
    }
}

TSaverRain::TSaverRain(ui::TApplication& app) : TForm1(app), input_during_tick_(*this) {
    OnCreate = [this](ui::TObject* sender) { SaverCreate(sender); };
    Timer1.SetOnTimer([this](ui::TObject* sender) { SaverTimer(sender); });
    OnWindowGone = [this](ui::TObject*) { WindowGone(); };
}

void TSaverRain::WindowGone() {
    window_gone_ = true;
    RequestStop();
}

void TSaverRain::SaverCreate(ui::TObject* /*Sender*/) {
    // As the rain window's own creation, less the settings dialog; the generator is seeded
    // by the run, which knows what tells this saver apart, before the first tick.
    Timer1.SetEnabled(true);
}

void TSaverRain::Seed(std::uint32_t seed) {
    generator_ = rain::Lcg(seed);
}

void TSaverRain::SaverTimer(ui::TObject* /*Sender*/) {
    if (!StopRequested()) {
        // A window given by someone else may be resized under the rain: what is seen follows
        // its size, the grid clipped as in a window of that size from the start.
        FollowClientSize();
        FitGridToWindow();
        auto wait = [this](const rain::RainState&) { Wait(); };
        try {
            rain::DrawTick(Canvas(), layers_, Image0.Picture, *this, generator_, wait);
        } catch (const TickCut&) {
            // Stopped during a wait: what was drawn so far is pushed as the run ends.
        }
    }
    // Checked again after the tick: a request that came during it ends the run now, not a
    // tick later.
    if (StopRequested()) {
        Timer1.SetEnabled(false);
        Application().Terminate();
    }
}

void TSaverRain::SetEndOnInput(bool endOnInput) {
    end_on_input_ = endOnInput;
    if (!endOnInput) {
        OnClick = nullptr;
        OnKeyDown = nullptr;
    }
}

void TSaverRain::SetPresetGrid(RainGrid grid) {
    preset_ = grid;
    FitGridToWindow();
}

void TSaverRain::FitGridToWindow() {
    const RainGrid grid = GridGrownTo(preset_, {Surface().Width(), Surface().Height()});
    ColumnCount = grid.ColumnCount;
    RowCount = grid.RowCount;
}

SaverBackend::SaverBackend(ui::Backend& inner, std::ostream& messages)
    : ForwardingBackend(inner), messages_(messages) {}

std::unique_ptr<ui::NativeWindow> SaverBackend::CreateNativeWindow(ui::TForm& form) {
    if (first_window_) {
        WindowFactory factory = std::move(first_window_);
        first_window_ = nullptr;
        return factory(form);
    }
    return Inner().CreateNativeWindow(form);
}

std::unique_ptr<ui::NativeNotice> SaverBackend::OpenNotice(const ui::NoticeRequest& request) {
    messages_ << request.Caption << ": " << request.Text << '\n' << std::flush;
    return std::make_unique<AnsweredNotice>();
}

int RunSaver(ui::TApplication& app, const SaverSettings& settings, bool endOnInput,
             SaverIdentity identity, bool windowGoneFails) {
    TSaverRain* rain = nullptr;
    try {
        app.Initialize();
        app.CreateForm(rain);
        rain->Seed(SaverSeed(app.GetClock().WallSeconds(), identity.Process, identity.Window));
        rain->SetPresetGrid({settings.ColumnCount, settings.RowCount});
        rain->SpinCount = settings.SpinCount;
        rain->SetEndOnInput(endOnInput);
        app.Run();
    } catch (const ui::BackendFailure&) {
        throw;
    } catch (const ui::Exception& error) {
        app.ShowException(error);
        return 1;
    } catch (...) {
        app.ShowException(ui::Exception("erreur inconnue au démarrage"));
        return 1;
    }
    return windowGoneFails && rain->WindowWasGone() ? 1 : 0;
}

} // namespace saver
