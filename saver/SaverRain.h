#pragma once
// The saver's run: the rain window of the program, without its settings dialog, with the grid
// and the speed given, until a stop request (a signal), the end of its window or, on a window
// of its own, a left click or a key.

#include "rain/Unit1.h"
#include "saver/SaverSettings.h"
#include "settings/Presets.h"
#include "ui/Backend.h"
#include "ui/Forms.h"
#include "ui/Forwarding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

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

// The generator's start for one saver: the clock's seconds mixed with what tells apart two
// savers started in the same second (an idle-time daemon starts one per monitor at once): the
// process and the window drawn in. Each input changes the seed throughout.
std::uint32_t SaverSeed(std::uint32_t seconds, std::uint64_t process, std::uint64_t window);

// Counts from 0 while the count is below spinCount, as the program's busy-wait does, and
// stops early once a stop is requested. Returns the number of iterations made.
std::int64_t SpinWaitUnlessStopped(const volatile std::int32_t& spinCount);
// The same, calling readInput (when set) once every 2^21 iterations, counted across calls in
// `looks` (which the first call gets at 0), so that the input is read at that pace however
// the iterations are split into waits; a stop that readInput requests ends the wait at once.
std::int64_t SpinWaitReadingInput(const volatile std::int32_t& spinCount, std::uint64_t& looks,
                                  const std::function<void()>& readInput);

// The program's rain window, started without the settings dialog. Unlike the program's rain,
// it reads the input during its ticks' waits, not only between ticks, and a stop request ends
// the tick in progress there.
class TSaverRain : public TForm1 {
public:
    explicit TSaverRain(ui::TApplication& app);

    void SaverCreate(ui::TObject* Sender);
    void SaverTimer(ui::TObject* Sender);

    // On (the default): a left click, a key or a close request ends the run, within about a
    // millisecond of busy-wait when it comes during a tick. Off: input is left to whoever
    // owns the window.
    void SetEndOnInput(bool endOnInput);

    // The grid of the settings. The rain's grid is that grid grown to the window's size at
    // every tick, so that the rain reaches the window's right and bottom edges on a screen
    // larger than the preset's; a smaller window (a preview) keeps the preset's grid.
    void SetPresetGrid(RainGrid grid);
    // Starts the generator anew.
    void Seed(std::uint32_t seed);
    // Whether the run ended because its window was gone (WindowEvent::WindowGone).
    bool WindowWasGone() const { return window_gone_; }

private:
    // Reads the input of a tick in progress: what ends the run requests the stop, and every
    // event goes on to the application's queue.
    class InputDuringTick final : public ui::EventSink {
    public:
        explicit InputDuringTick(TSaverRain& rain) : rain_(rain) {}
        void PostEvent(ui::WindowEvent event) override;

    private:
        TSaverRain& rain_;
    };

    void FitGridToWindow();
    // The window is gone: the run ends.
    void WindowGone();
    // One busy-wait of SpinCount iterations, reading the input; throws when a stop is
    // requested, to end the tick.
    void Wait();

    RainGrid preset_;
    bool end_on_input_ = true;
    bool window_gone_ = false;
    std::uint64_t input_looks_ = 0;
    InputDuringTick input_during_tick_;
};

// A backend that keeps a screen saver from ever opening a box (nobody is there to answer
// one): notices and error boxes go to a stream as one line each, answered at once. When a
// window factory is set, the first window created comes from it (a window made by someone
// else); everything else is the inner backend's.
class SaverBackend final : public ui::ForwardingBackend {
public:
    using WindowFactory = std::function<std::unique_ptr<ui::NativeWindow>(ui::TForm&)>;

    SaverBackend(ui::Backend& inner, std::ostream& messages);

    void SetFirstWindow(WindowFactory factory) { first_window_ = std::move(factory); }

    std::unique_ptr<ui::NativeWindow> CreateNativeWindow(ui::TForm& form) override;
    std::unique_ptr<ui::NativeNotice> OpenNotice(const ui::NoticeRequest& request) override;

private:
    std::ostream& messages_;
    WindowFactory first_window_;
};

// What tells this saver apart from others started in the same second.
struct SaverIdentity {
    std::uint64_t Process = 0;
    std::uint64_t Window = 0;
};

// The whole run on app: the rain window as the main window with the given grid and speed, its
// generator seeded by SaverSeed with the clock's seconds and `identity`, then the main loop.
// endOnInput: a left click or a key press ends the run (a window of its own); otherwise input is
// left to whoever owns the window. Returns the exit code: 0 when the run ended, 1 when the start-up
// failed (the error then went to the application's error report, which a SaverBackend turns into a
// line). A BackendFailure is thrown on, never reported: the run's caller sees its cause.
// windowGoneFails: the run's window gone (a window of its own) makes the exit code 1.
int RunSaver(ui::TApplication& app, const SaverSettings& settings, bool endOnInput,
             SaverIdentity identity = {}, bool windowGoneFails = false);

} // namespace saver
