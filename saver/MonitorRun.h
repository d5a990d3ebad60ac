#pragma once
// A saver's run over several monitors, the same on every platform: one run per monitor, each a
// whole saver's run of its own (its own rain, seed, grid and busy-waits, on its own processor
// core), and a supervisor that draws nothing: it starts one run per monitor, ends them all when
// one ends (that run's exit code is the whole run's), passes the stop signals on, and kills the
// runs that have not ended a grace after they were asked to. What starts, watches, stops and
// kills a run is a platform's small part (MonitorRuns): processes forked on Linux, processes
// started with the "/m:" argument on Windows, threads of one process in tests. The platforms'
// runs also end one another without the supervisor (a pipe, an event), so that one monitor's
// end ends the others even while the supervisor is stopped, and end themselves when the
// supervisor is gone.

#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "ui/Backend.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace saver {

// The exit code of a monitor's run that ended because another monitor's run had ended: not the
// run's own end, which that other run's code gives. Never the saver's exit code.
inline constexpr int kEndedWithAnother = 3;

// How long the runs have to end once they are asked to: one tick and letting go of their
// windows take far less. A run that is stopped (SIGSTOP), or stuck, is killed after it, so
// that it neither holds up the saver's end nor keeps its monitor and the keyboard.
inline constexpr std::chrono::seconds kRunsGrace{3};

// What one monitor's run is: the monitor, its place in the list (0: the first, whose window
// takes the keyboard and whose run says what is wrong with the settings), and the mark that
// every window of the saver's run carries.
struct MonitorRunPlace {
    ui::Monitor Monitor;
    std::size_t Index = 0;
    std::uint32_t Group = 0;
};

// The run of one monitor, in whatever process or thread runs it: the saver's rain on backend
// (a SaverBackend over the platform's), in a window covering the monitor, seeded with process
// and the monitor's place, until what the end rules of `window` say ends it or its stop.
// Returns the exit code: RunSaver's, or kEndedWithAnother when the run ended because stop was
// asked for another run's end.
int RunMonitor(SaverBackend& backend, const std::string& exePath, const SaverSettings& settings,
               const MonitorRunPlace& place, RunWindow window, RunStop& stop,
               std::uint64_t process);

// A platform's part: starts, watches, stops and kills the runs of the monitors.
class MonitorRuns {
public:
    using Clock = std::chrono::steady_clock;
    struct Event {
        enum class Kind {
            Ended,   // Run ended; Code is its exit code (1 when it did not exit: killed, crashed)
            Signal,  // a stop signal came to the supervisor
            Timeout, // the deadline passed
            // Only from a platform whose monitors come and go (FollowsMonitors):
            MonitorAdded, // Monitor is new: it gets a run of its own
            MonitorGone,  // the monitor whose Id is Monitor.Id went away: its run ends alone
            Failed,       // the display cannot be used any more: every run ends, exit code Code
        };
        Kind What = Kind::Timeout;
        std::size_t Run = 0;
        int Code = 0;
        int Signal = 0;
        ui::Monitor Monitor{};
    };

    virtual ~MonitorRuns() = default;
    // Starts the run of monitor `index`; false (with a line on the platform's error stream)
    // when it cannot be started.
    virtual bool Start(std::size_t index, const ui::Monitor& monitor) = 0;
    // Waits for a run's end or a stop signal, until deadline at most (none: for ever).
    virtual Event Wait(std::optional<Clock::time_point> deadline) = 0;
    // Asks a run to end: because another one ended (signal 0), or by the stop signal that came.
    virtual void Stop(std::size_t index, int signal) = 0;
    // Ends a run that has not ended when asked, at once.
    virtual void Kill(std::size_t index) = 0;
    // Asks a run whose monitor went away to end, alone: the other runs go on.
    virtual void Leave(std::size_t index) { Stop(index, 0); }
    virtual Clock::time_point Now() = 0;
    // True when the platform tells of monitors that come and go while the runs go on (Wayland's
    // outputs): the supervisor then goes on while no run is going, waiting for a monitor.
    virtual bool FollowsMonitors() const { return false; }
};

struct MonitorRunsEnd {
    int Code = 0;   // the first run that ended by itself: its exit code
    int Signal = 0; // the stop signal that ended them, which the supervisor then ends by; 0: none
};

// The supervisor: starts one run per monitor and waits for them all to end. The first run that
// ends by itself (not with kEndedWithAnother) ends the others; a stop signal goes on to every
// run. The runs that have not ended kRunsGrace after the first request are killed. A run that
// cannot be started ends the others too, exit code 1.
// Where monitors come and go: a monitor added gets a run (numbered after those before it) until
// the runs are asked to end; a run whose monitor went away ends alone, whatever its exit code:
// one that ends with kMonitorGone, and one whose monitor is told gone, which is asked to leave;
// the display failed ends every run.
MonitorRunsEnd SuperviseMonitorRuns(MonitorRuns& runs, const std::vector<ui::Monitor>& monitors);

// The runs as threads of this process (for tests): each thread calls run with its monitor's
// place and a stop of its own, which Stop sets. A thread cannot be killed: Kill asks it to stop
// as Stop does, and its end is told as a kill's (exit code 1). Time is virtual: it passes only
// while every run still going waits in Idle, when a Wait with a deadline moves it there; a Wait
// without one then throws (nothing can happen any more: the supervisor would wait for ever).
// Monitors that come and go are scripted: the events given to Tell come from Wait, in their
// order, before it waits for a run.
class ThreadMonitorRuns final : public MonitorRuns {
public:
    using Run = std::function<int(const MonitorRunPlace& place, RunStop& stop)>;
    explicit ThreadMonitorRuns(Run run, bool followsMonitors = false);
    // Stops the runs still going and waits for their threads.
    ~ThreadMonitorRuns() override;

    bool Start(std::size_t index, const ui::Monitor& monitor) override;
    Event Wait(std::optional<Clock::time_point> deadline) override;
    void Stop(std::size_t index, int signal) override;
    void Kill(std::size_t index) override;
    Clock::time_point Now() override;
    bool FollowsMonitors() const override { return follows_; }

    // Wait tells this event (a monitor added or gone, the display failed) before it waits.
    void Tell(Event event);

    // Called by a run: it has nothing more to do until its stop, and waits for it.
    void Idle(RunStop& stop);

private:
    struct Slot {
        RunStop Stop;
        bool Ended = false;
        bool Killed = false;
        int Code = 0;
        std::thread Thread;
    };

    Run run_;
    bool follows_;
    std::mutex mutex_;
    std::vector<Event> told_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::size_t> ended_; // told by Wait in this order
    std::size_t going_ = 0;          // started and not ended
    std::size_t idle_ = 0;           // of those, waiting in Idle
    Clock::time_point now_{};
};

} // namespace saver
