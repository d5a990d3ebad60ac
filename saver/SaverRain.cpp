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

struct StopAwareWaiter {
    void operator()(const rain::RainState& state) const { SpinWaitUnlessStopped(state.SpinCount); }
};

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
    std::int64_t i = 0;
    while (i < spinCount) {
        ++i;
        if ((i & kStopCheckMask) == 0 && StopRequested()) {
            break;
        }
    }
    return i;
}

TSaverRain::TSaverRain(ui::TApplication& app) : TForm1(app) {
    OnCreate = [this](ui::TObject* sender) { SaverCreate(sender); };
    Timer1.SetOnTimer([this](ui::TObject* sender) { SaverTimer(sender); });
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
        StopAwareWaiter wait;
        rain::DrawTick(Canvas(), layers_, Image0.Picture, *this, generator_, wait);
    }
    // Checked again after the tick: a request that came during it ends the run now, not a
    // tick later.
    if (StopRequested()) {
        Timer1.SetEnabled(false);
        Application().Terminate();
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
             SaverIdentity identity) {
    try {
        app.Initialize();
        TSaverRain* rain = nullptr;
        app.CreateForm(rain);
        rain->Seed(SaverSeed(app.GetClock().WallSeconds(), identity.Process, identity.Window));
        rain->SetPresetGrid({settings.ColumnCount, settings.RowCount});
        rain->SpinCount = settings.SpinCount;
        if (!endOnInput) {
            rain->OnClick = nullptr;
            rain->OnKeyDown = nullptr;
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
    return 0;
}

} // namespace saver
