#pragma once
// A full-screen run of pluie.scr over several monitors: the system starts one process, which
// draws on the first monitor and starts itself once for each of the others. Each process is a
// whole single-monitor run (its own rain, seed, grid and busy-waits, on its own processor
// core), so a second monitor neither thins nor slows the first one's rain. Whichever process
// ends, in whatever way, ends them all: one that ends by itself sets the run's event, which
// every process watches; one that is killed cannot, so the first process also watches each
// other process, and each of those watches the first one. Handles are passed as void*, so
// that this header does not include windows.h.

#include "saver/ScrOptions.h"
#include "ui/Backend.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace saver::windows {

// True when monitor's rectangle lies within the desktop (the rectangle that holds every
// monitor), as the rectangles that the first process passes do.
bool OnTheDesktop(const ScrMonitor& monitor);

// The processes of one full-screen run. While a group lives, a stop request (saver::
// RequestStop) comes when the run's event is set, when the first process sees one of the
// processes it started end, or when a process started for one more monitor sees the first
// process end; the process that sees such an end sets the event too, so that the others do
// not depend on it to end.
class MonitorGroup {
public:
    // The first process: starts this program once for each monitor after the first, which
    // it draws on itself. A monitor whose process cannot be started gets one line on messages;
    // the others go on.
    // monitors: the backend's (ui::Backend::Monitors), the primary one first.
    MonitorGroup(const std::vector<ui::Monitor>& monitors, std::ostream& messages);
    // The process of one more monitor, with the handles that its command line names.
    explicit MonitorGroup(const ScrMonitor& monitor);
    // Ends the other processes of the run (sets the event); the first process then waits for
    // them, a few seconds at most.
    ~MonitorGroup();
    MonitorGroup(const MonitorGroup&) = delete;
    MonitorGroup& operator=(const MonitorGroup&) = delete;

    // The mark that every window of the run carries: the first process's id.
    std::uint32_t Run() const { return run_; }

private:
    // Starts the threads that wait for the event or for the end of one of processes (as many
    // threads as a wait's limit on handles needs).
    void Watch(const std::vector<void*>& processes);

    std::uint32_t run_ = 0;
    void* end_ = nullptr;    // the run's event (manual reset)
    void* quit_ = nullptr;   // ends the watchers of this process
    void* self_ = nullptr;   // this process, inheritable (the first process only)
    void* leader_ = nullptr; // the first process (the other processes only)
    std::vector<void*> children_;
    std::vector<std::thread> watchers_;
};

} // namespace saver::windows
