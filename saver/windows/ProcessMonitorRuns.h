#pragma once
// The runs of pluie.scr over several monitors as processes of this program (Windows): the
// supervisor (saver/MonitorRun.h), the process that the system started, starts itself once per
// monitor with "/s /m:LEFT,TOP,WIDTH,HEIGHT,INDEX,EVENT,SUPERVISOR" (saver/ScrOptions.h) and
// draws nothing. Every run inherits two handles: the run's event (manual reset), which a run
// sets when it ends, whatever the way, so that the others end without the supervisor; and the
// supervisor's process, which each run watches, so that a run whose supervisor is gone (killed,
// crashed) does not stay behind. A run that is killed cannot set the event: the supervisor,
// which watches every run's process, then sets it. Handles are passed as void*, so that this
// header does not include windows.h.

#include "saver/MonitorRun.h"
#include "saver/SaverRain.h"
#include "saver/ScrOptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace saver::windows {

// True when monitor's rectangle lies within the desktop (the rectangle that holds every
// monitor), as the rectangles that the supervisor passes do.
bool OnTheDesktop(const ScrMonitor& monitor);

// The supervisor's side: starts, watches, stops and kills the monitors' processes. The stop
// signals of MonitorRuns are POSIX's: none ever comes here.
class ProcessMonitorRuns final : public MonitorRuns {
public:
    // messages: where a run that cannot be started is told (the runs share that stream too, so
    // that their own start-up errors are seen); program: the name that starts those lines.
    ProcessMonitorRuns(std::ostream& messages, const char* program);
    // Sets the event (no run outlives its supervisor's part) and lets go of the handles.
    ~ProcessMonitorRuns() override;
    ProcessMonitorRuns(const ProcessMonitorRuns&) = delete;
    ProcessMonitorRuns& operator=(const ProcessMonitorRuns&) = delete;

    bool Start(std::size_t index, const ui::Monitor& monitor) override;
    // A run's end comes with its process's exit code: a Windows process cannot tell an exit
    // from a kill, whose code is the killer's choice.
    Event Wait(std::optional<Clock::time_point> deadline) override;
    // Sets the run's event: the runs share it, so every run still going is asked to end.
    void Stop(std::size_t index, int signal) override;
    // Ends the run's process at once, exit code 1 (a killed run's, as on other platforms).
    void Kill(std::size_t index) override;
    Clock::time_point Now() override { return Clock::now(); }

private:
    struct Slot {
        ProcessMonitorRuns* Runs = nullptr;
        std::size_t Index = 0;
        void* Process = nullptr;
        void* Watch = nullptr; // the system's wait for the process's end
    };
    // Called on a thread of the system's pool when a run's process has ended.
    static void __stdcall Ended(void* slot, unsigned char timedOut);

    std::ostream& messages_;
    const char* program_;
    void* end_ = nullptr;                      // the run's event, inheritable
    void* self_ = nullptr;                     // this process, inheritable
    void* changed_ = nullptr;                  // set when a run's end is noted (auto reset)
    std::vector<std::unique_ptr<Slot>> slots_; // by monitor; null: not started
    std::mutex mutex_;
    std::vector<std::size_t> ended_; // noted, not yet told by Wait
};

// The side of one monitor's run, in a process that the supervisor started: while it lives, the
// run's event set or the supervisor's end asks stop for another run's end; handles that are not
// what the command line says (a run started by hand) fail the wait, and stop is then asked at
// once: the run ends rather than outlive a supervisor that it cannot see.
class SupervisedRun {
public:
    SupervisedRun(const ScrMonitor& monitor, RunStop& stop);
    // Sets the event, so that this run's end, whatever ended it, ends the others.
    ~SupervisedRun();
    SupervisedRun(const SupervisedRun&) = delete;
    SupervisedRun& operator=(const SupervisedRun&) = delete;

    // The mark that every window of the run carries: the supervisor's process id.
    std::uint32_t Group() const { return group_; }

private:
    void* end_ = nullptr;
    void* supervisor_ = nullptr;
    void* quit_ = nullptr; // ends the watcher
    std::uint32_t group_ = 0;
    std::thread watcher_;
};

} // namespace saver::windows
