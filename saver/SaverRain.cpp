#include "saver/SaverRain.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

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

// Where the next rain window goes: set by RunSaver around the creation of its form, whose
// window the library makes as soon as the form is the main one, before RunSaver could set it.
// One per thread: the runs of several monitors may each have a thread of one process.
thread_local ui::WindowPlace next_rain_place;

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
                                  const std::function<bool()>& readInput, const RunStop* stop) {
    std::int64_t i = 0;
    while (i < spinCount) {
        ++i;
        if ((i & kStopCheckMask) == 0) {
            if (++looks % kLooksPerInputRead == 0 && readInput && readInput()) {
                break;
            }
            if (stop != nullptr ? stop->Requested() : StopRequested()) {
                break;
            }
        }
    }
    return i;
}

EndRules EndRules::Of(RunWindow window) {
    EndRules r;
    switch (window) {
    case RunWindow::Own:
        // As the program's window: a left click or a key but Tab; the pointer, the wheel and
        // the other buttons are free. Gone, the window was lost with its display: the run
        // failed.
        r.LeftButton = true;
        r.Key = true;
        r.GoneExitCode = 1;
        break;
    case RunWindow::Covering:
        // The same, any key.
        r.LeftButton = true;
        r.Key = true;
        r.Tab = true;
        r.GoneExitCode = 1;
        break;
    case RunWindow::FullScreen:
        // Anything the user does: a nudged table or a trembling hand moves the pointer by a
        // few pixels, which is not yet the user's doing.
        r.LeftButton = true;
        r.AnyButton = true;
        r.Key = true;
        r.Tab = true;
        r.Wheel = true;
        r.PointerSlack = 4;
        r.ActivationLost = true;
        r.GoneExitCode = 1;
        break;
    case RunWindow::Layer:
        // Started by an idle tool, which watches nothing once the saver runs: anything the user
        // does ends it, as on the Windows full screen (the same slack for the pointer). No other
        // window takes the activation from a surface above them all. Gone, its output went
        // away: that output's run ends, the others go on.
        r = Of(RunWindow::FullScreen);
        r.ActivationLost = false;
        r.GoneExitCode = kMonitorGone;
        break;
    case RunWindow::Given:
        // The input belongs to the window's owner, which ends the run by a signal or by
        // destroying the window.
        r.GoneExitCode = 0;
        break;
    }
    return r;
}

EndWatch::EndWatch(EndRules rules, int scale) : rules_(rules), scale_(scale < 1 ? 1 : scale) {}

std::optional<int> EndWatch::Ends(const ui::WindowEvent& event) {
    using Kind = ui::WindowEvent::Kind;
    if (event.Control != nullptr) {
        return std::nullopt;
    }
    bool ends = false;
    switch (event.kind) {
    case Kind::MouseDown:
    case Kind::MouseClick:
        // As the button goes down: the rest of a click may come only after a long tick.
        ends = rules_.AnyButton || (rules_.LeftButton && event.Button == ui::TMouseButton::mbLeft);
        break;
    case Kind::KeyDown: {
        const bool tab = event.Key == ui::vkTab && (event.Shift & (ui::ssCtrl | ui::ssAlt)) == 0;
        ends = tab ? rules_.Tab : rules_.Key;
        break;
    }
    case Kind::Wheel:
        ends = rules_.Wheel;
        break;
    case Kind::PointerMoved:
        if (rules_.PointerSlack >= 0) {
            if (!pointer_) {
                pointer_ = {event.X, event.Y};
            } else {
                const long dx = std::labs(static_cast<long>(event.X) - pointer_->first) * scale_;
                const long dy = std::labs(static_cast<long>(event.Y) - pointer_->second) * scale_;
                ends = dx > rules_.PointerSlack || dy > rules_.PointerSlack;
            }
        }
        break;
    case Kind::ActivationLost:
        ends = rules_.ActivationLost;
        break;
    case Kind::CloseRequest:
        ends = true;
        break;
    case Kind::WindowGone:
        return rules_.GoneExitCode;
    default:
        break;
    }
    return ends ? std::optional<int>(0) : std::nullopt;
}

void TSaverRain::InputDuringTick::PostEvent(ui::WindowEvent event) {
    if (event.Form == &rain_) {
        rain_.Take(event);
    }
    // Everything still reaches the window, after the tick, as if read then.
    rain_.Application().PostEvent(std::move(event));
}

void TSaverRain::Take(const ui::WindowEvent& event) {
    if (const std::optional<int> code = watch_.Ends(event)) {
        Finish(*code);
    }
}

void TSaverRain::Finish(int code) {
    if (!ending_) {
        ending_ = true;
        exit_code_ = code;
    }
    Timer1.SetEnabled(false);
    Application().Terminate();
}

void TSaverRain::Wait() {
    // The input that comes during the tick is read during its waits: with a large count one
    // tick lasts many seconds, and the saver must end within a moment of a click or a key.
    SpinWaitReadingInput(
        SpinCount, input_looks_,
        [this] {
            Application().GetBackend().Poll(input_during_tick_);
            return ending_;
        },
        stop_);
    if (stop_->Requested() || ending_) {
        throw TickCut{};
    }
}

TSaverRain::TSaverRain(ui::TApplication& app) : TForm1(app), input_during_tick_(*this) {
    Placement = next_rain_place;
    OnCreate = [this](ui::TObject* sender) { SaverCreate(sender); };
    Timer1.SetOnTimer([this](ui::TObject* sender) { SaverTimer(sender); });
    // The end rules decide what the input does, from the press of a button on (not the
    // program's click, at the release).
    OnClick = nullptr;
    OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState shift) {
        Take(ui::WindowEvent::KeyDown(*this, key, shift));
    };
    OnMouseDown = [this](ui::TObject*, ui::TMouseButton button, ui::TShiftState, int x, int y) {
        Take(ui::WindowEvent::MouseDown(*this, button, x, y));
    };
    OnMouseMove = [this](ui::TObject*, ui::TShiftState, int x, int y) {
        Take(ui::WindowEvent::PointerMoved(*this, x, y));
    };
    OnMouseWheel = [this](ui::TObject*, int notches) {
        Take(ui::WindowEvent::Wheel(*this, notches));
    };
    OnDeactivate = [this](ui::TObject*) { Take(ui::WindowEvent::ActivationLost(*this)); };
    OnWindowGone = [this](ui::TObject*) { Take(ui::WindowEvent::WindowGone(*this)); };
    // The rain is there to be looked at: a pointer in its middle would only hide part of it.
    Cursor = ui::TCursor::crNone;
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
    if (!stop_->Requested() && !ending_) {
        // A window given by someone else may be resized under the rain: what is seen follows
        // its size, the grid clipped as in a window of that size from the start.
        FollowClientSize();
        FitGridToWindow();
        auto wait = [this](const rain::RainState&) { Wait(); };
        try {
            rain::DrawTick(Canvas(), layers_, Image0.Picture, *this, generator_, wait);
        } catch (const TickCut&) {
            // Ended during a wait: what was drawn so far is pushed as the run ends.
        }
    }
    // Checked again after the tick: a request that came during it ends the run now, not a
    // tick later.
    if (stop_->Requested() || ending_) {
        Finish(0);
    }
}

void TSaverRain::SetEndRules(EndRules rules) {
    const int scale =
        Placement.kind == ui::WindowPlace::Kind::Covering ? Placement.Covered.Scale : 1;
    watch_ = EndWatch(rules, scale);
    // The keys that the library would keep for the focus end the run as the others do.
    WantTabs = rules.Tab;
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

std::unique_ptr<ui::NativeNotice> SaverBackend::OpenNotice(const ui::NoticeRequest& request) {
    messages_ << request.Caption << ": " << request.Text << '\n' << std::flush;
    return std::make_unique<AnsweredNotice>();
}

int RunSaver(ui::TApplication& app, const SaverSettings& settings, const ui::WindowPlace& place,
             const EndRules& rules, SaverIdentity identity, RunStop* stop) {
    TSaverRain* rain = nullptr;
    try {
        app.Initialize();
        {
            next_rain_place = place;
            struct Reset {
                ~Reset() { next_rain_place = {}; }
            } reset;
            app.CreateForm(rain);
        }
        rain->Seed(SaverSeed(app.GetClock().WallSeconds(), identity.Process, identity.Window));
        rain->SetPresetGrid({settings.ColumnCount, settings.RowCount});
        rain->SpinCount = settings.SpinCount;
        rain->SetEndRules(rules);
        if (stop != nullptr) {
            rain->SetStop(*stop);
        }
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
    return rain->ExitCode();
}

} // namespace saver
