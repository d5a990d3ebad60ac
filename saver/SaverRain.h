#pragma once
// The saver's run: the rain window of the program, without its settings dialog, with the grid
// and the speed given, in the window its placement says, until a stop request (a signal) or a
// window event that the run's end rules (EndRules) say ends it.

#include "rain/Unit1.h"
#include "saver/SaverSettings.h"
#include "settings/Presets.h"
#include "ui/Backend.h"
#include "ui/Forms.h"
#include "ui/Forwarding.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

namespace saver {

// Asks the run to end. Safe to call from a signal handler: it only sets a flag, which every
// tick looks at, and which also cuts short a busy-wait in progress, so the run ends within a
// tick whatever the speed.
void RequestStop() noexcept;
// The same for a stop signal, kept so that the process can end by that signal once it has let
// go of its windows (a daemon that sends SIGTERM takes any other end for a failure).
void RequestStopBySignal(int signal) noexcept;
bool StopRequested() noexcept;
// The signal that asked for the stop; 0 when none did.
int StopSignal() noexcept;
// Clears the request (for a second run in the same process, as tests make).
void ClearStopRequest() noexcept;

// The stop of one run. Asked for by whoever runs it beside others (the supervisor of a run over
// several monitors, which may run them all in one process, or another run's end), and by
// RequestStop, which stops every run of the process. Safe across threads.
class RunStop {
public:
    void Request() noexcept { own_.store(true, std::memory_order_relaxed); }
    // Another run's end asks for this one's: its exit code then says so (kEndedWithAnother).
    void RequestForAnother() noexcept {
        for_another_.store(true, std::memory_order_relaxed);
        Request();
    }
    bool Requested() const noexcept {
        return own_.load(std::memory_order_relaxed) || StopRequested();
    }
    bool ForAnother() const noexcept { return for_another_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> own_{false};
    std::atomic<bool> for_another_{false};
};

// The generator's start for one saver: the clock's seconds mixed with what tells apart two
// savers started in the same second (an idle-time daemon starts one per monitor at once): the
// process and the window drawn in. Each input changes the seed throughout.
std::uint32_t SaverSeed(std::uint32_t seconds, std::uint64_t process, std::uint64_t window);

// Counts from 0 while the count is below spinCount, as the program's busy-wait does, and
// stops early once a stop is requested. Returns the number of iterations made.
std::int64_t SpinWaitUnlessStopped(const volatile std::int32_t& spinCount);
// The same, calling readInput (when set) once every 2^21 iterations, counted across calls in
// `looks` (which the first call gets at 0), so that the input is read at that pace however
// the iterations are split into waits; the wait ends at once when readInput answers true (what
// it read ends the run) or a stop is requested. stop: the run's (null: the process's alone).
std::int64_t SpinWaitReadingInput(const volatile std::int32_t& spinCount, std::uint64_t& looks,
                                  const std::function<bool()>& readInput,
                                  const RunStop* stop = nullptr);

// The kinds of window a run draws into, each with its own rules for what ends the run.
enum class RunWindow {
    Own,        // Linux: the program's own window, full screen
    Covering,   // Linux: a window of the saver's own over one monitor (one per monitor)
    FullScreen, // Windows: the saver's window over one monitor (one per monitor)
    Given,      // a window that someone else owns: an idle-time daemon's, the root window, a
                // window id of the command line, the Windows preview
    Layer,      // Wayland: a surface of the saver's own over one output, above every window
};

// The exit code of a run whose window went away with its monitor (a Wayland output unplugged
// or turned off): that run's end alone, the others go on. Never the saver's exit code.
inline constexpr int kMonitorGone = 4;

// Which window events end a run, and with which exit code. A close request ends every run
// (exit 0); a stop request (a signal, another monitor's run ended) too, whatever the rules.
struct EndRules {
    bool LeftButton = false; // the left button pressed (a right click ends nothing)
    bool AnyButton = false;  // any button pressed
    bool Key = false;        // a key pressed, but Tab and Shift+Tab (alone or with Shift)
    bool Tab = false;        // Tab and Shift+Tab pressed (the program's window takes them for
                             // moving the focus)
    bool Wheel = false;      // the wheel turned
    // The pointer moved farther than this many device pixels, along either axis, from where the
    // window first reported it (a backend reports where the pointer is when the window
    // appears); negative: no movement ends the run.
    int PointerSlack = -1;
    bool ActivationLost = false; // another program's window took the activation
    // The exit code when the window is gone: 0 for a window given, whose owner ends the run by
    // destroying it; 1 for the run's own window, lost with its display.
    int GoneExitCode = 0;

    // The rules of each kind of window.
    static EndRules Of(RunWindow window);
    friend bool operator==(const EndRules&, const EndRules&) = default;
};

// The one place that decides whether a window event ends a run: the events of the rain window
// itself (none addressed to a control), read between ticks by the window's handlers and during a
// tick's busy-wait alike. It remembers where the pointer first was.
class EndWatch {
public:
    // scale: the window's device pixels per form pixel, that of the monitor it covers (the
    // pointer's coordinates are the form's).
    explicit EndWatch(EndRules rules = {}, int scale = 1);
    // The exit code of the run when the event ends it.
    std::optional<int> Ends(const ui::WindowEvent& event);
    const EndRules& Rules() const { return rules_; }

private:
    EndRules rules_;
    int scale_;
    std::optional<std::pair<int, int>> pointer_;
};

// The program's rain window, started without the settings dialog, without the mouse pointer
// over it. Unlike the program's rain, it reads the input during its ticks' waits, not only
// between ticks, and a stop request or an event that ends the run ends the tick in progress
// there.
class TSaverRain : public TForm1 {
public:
    // The window goes where the run that creates it says (RunSaver), else it is the program's
    // own.
    explicit TSaverRain(ui::TApplication& app);

    void SaverCreate(ui::TObject* Sender);
    void SaverTimer(ui::TObject* Sender);

    // What ends the run, from now on (by default nothing but a close request).
    void SetEndRules(EndRules rules);
    // The exit code of the run: 0 unless an event ended it with another (its window gone).
    int ExitCode() const { return exit_code_; }

    // The grid of the settings. The rain's grid is that grid grown to the window's size at
    // every tick, so that the rain reaches the window's right and bottom edges on a screen
    // larger than the preset's; a smaller window (a preview) keeps the preset's grid.
    void SetPresetGrid(RainGrid grid);
    // Starts the generator anew.
    void Seed(std::uint32_t seed);
    // The run's stop, which its ticks look at (by default one of its own, which RequestStop
    // also sets).
    void SetStop(RunStop& stop) { stop_ = &stop; }

private:
    // Reads the input of a tick in progress: what ends the run ends it, and every event goes on
    // to the application's queue.
    class InputDuringTick final : public ui::EventSink {
    public:
        explicit InputDuringTick(TSaverRain& rain) : rain_(rain) {}
        void PostEvent(ui::WindowEvent event) override;

    private:
        TSaverRain& rain_;
    };

    // The window's handlers and the tick's reading both come here.
    void Take(const ui::WindowEvent& event);
    // Ends the run with `code` (the first end decides the code).
    void Finish(int code);
    void FitGridToWindow();
    // One busy-wait of SpinCount iterations, reading the input; throws when the run ends, to
    // end the tick.
    void Wait();

    RainGrid preset_;
    RunStop own_stop_;
    RunStop* stop_ = &own_stop_;
    EndWatch watch_;
    bool ending_ = false;
    int exit_code_ = 0;
    std::uint64_t input_looks_ = 0;
    InputDuringTick input_during_tick_;
};

// A backend that keeps a screen saver from ever opening a box (nobody is there to answer
// one): notices and error boxes go to a stream as one line each, answered at once; everything
// else is the inner backend's.
class SaverBackend final : public ui::ForwardingBackend {
public:
    SaverBackend(ui::Backend& inner, std::ostream& messages);

    std::unique_ptr<ui::NativeNotice> OpenNotice(const ui::NoticeRequest& request) override;

private:
    std::ostream& messages_;
};

// What tells this saver apart from others started in the same second.
struct SaverIdentity {
    std::uint64_t Process = 0;
    std::uint64_t Window = 0;
};

// The whole run on app: the rain window as the main window, at `place`, with the given grid and
// speed, its generator seeded by SaverSeed with the clock's seconds and `identity`, then the
// main loop until a stop request or an event that `rules` say ends the run. Returns the exit
// code: 0 when the run ended, the rules' code when its window went away (EndRules::
// GoneExitCode), 1 when the start-up failed (the error then went to the application's error
// report, which a SaverBackend turns into a line). A BackendFailure is thrown on, never
// reported: the run's caller sees its cause. stop: the run's stop (null: one of the rain's own).
int RunSaver(ui::TApplication& app, const SaverSettings& settings, const ui::WindowPlace& place,
             const EndRules& rules, SaverIdentity identity = {}, RunStop* stop = nullptr);

} // namespace saver
