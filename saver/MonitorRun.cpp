/*
 * Carries one run per monitor and supervises the set. SuperviseMonitorRuns starts the runs through
 * the MonitorRuns interface, then turns the events that Wait returns into stops, kills or new
 * runs, and leaves its loop only once no started run is left. RunMonitor is the body of one run;
 * ThreadMonitorRuns puts such bodies on threads with a virtual clock. In the thread version one
 * mutex guards the slots, queues, counters and clock, and one condition variable wakes both the
 * supervisor in Wait and the runs in Idle.
 */
#include "saver/MonitorRun.h"

#include <algorithm>
#include <stdexcept>

namespace saver {

int RunMonitor(SaverBackend& backend, const std::string& exePath, const SaverSettings& settings,
               const MonitorRunPlace& place, RunWindow window, RunStop& stop,
               std::uint64_t process) {
    // The first monitor's window takes the keyboard; the others never do.
    const ui::WindowPlace covering =
        ui::WindowPlace::Covering(place.Monitor, place.Index == 0, place.Group);
    ui::TApplication app(backend, exePath);
    // Places count from 1 in the seed pair: monitors 0 and 1 get {process, 1} and {process, 2}, so
    // runs given the same process value still differ.
    const int code = RunSaver(app, settings, covering, EndRules::Of(window),
                              {process, place.Index + 1}, &stop);
    // Only code 0 is replaced; a run that failed keeps its own code even when its stop was for
    // another run.
    return code == 0 && stop.ForAnother() ? kEndedWithAnother : code;
}

MonitorRunsEnd SuperviseMonitorRuns(MonitorRuns& runs, const std::vector<ui::Monitor>& monitors) {
    MonitorRunsEnd end;
    // By run: its monitor, and whether it ends alone (its monitor went away).
    std::vector<ui::Monitor> placed;
    std::vector<bool> alone;
    // Numbers of the runs started and not yet told as ended. They index placed and alone, which
    // never shrink, so a number stays valid after its run's end.
    std::vector<std::size_t> going;
    bool ending = false;
    bool killed = false;
    MonitorRuns::Clock::time_point killAt{};
    // Asks every run still going to end; the grace starts with the first request.
    auto stopAll = [&](int signal) {
        // A later request is still passed on but does not extend the grace: first asked at 10 s,
        // the runs are killed at 13 s even if a signal comes at 12 s.
        if (!ending) {
            ending = true;
            killAt = runs.Now() + kRunsGrace;
        }
        for (std::size_t run : going) {
            runs.Stop(run, signal);
        }
    };
    // Starts a run on the monitor, numbered after the runs before it.
    auto start = [&](const ui::Monitor& monitor) {
        const std::size_t run = placed.size();
        // Both lists grow before the start is tried, so they stay in step with the numbering. A
        // run that fails to start never enters going, and so is never waited for.
        placed.push_back(monitor);
        alone.push_back(false);
        if (!runs.Start(run, monitor)) {
            end.Code = 1;
            stopAll(0);
            return false;
        }
        going.push_back(run);
        return true;
    };
    for (const ui::Monitor& monitor : monitors) {
        if (!start(monitor)) {
            // The remaining monitors get no run, but the loop below still collects the ones
            // already started.
            break;
        }
    }
    // Where monitors come and go, no run going is no end: a monitor may come.
    const bool follows = runs.FollowsMonitors();
    while (!going.empty() || (follows && !ending)) {
        std::optional<MonitorRuns::Clock::time_point> deadline;
        // The deadline exists only between the first request and the kill. Afterwards Wait has
        // none, because a killed run leaves going only when its end is told.
        if (ending && !killed) {
            if (runs.Now() >= killAt) {
                for (std::size_t run : going) {
                    runs.Kill(run);
                }
                killed = true;
            } else {
                deadline = killAt;
            }
        }
        const MonitorRuns::Event event = runs.Wait(deadline);
        switch (event.What) {
        case MonitorRuns::Event::Kind::Timeout:
            break;
        case MonitorRuns::Event::Kind::Signal:
            // Only the first stop signal counts. One that comes after a run's own end is still
            // recorded, beside the code already kept.
            if (end.Signal == 0) {
                end.Signal = event.Signal;
                stopAll(event.Signal);
            }
            break;
        case MonitorRuns::Event::Kind::Ended:
            going.erase(std::remove(going.begin(), going.end(), event.Run), going.end());
            // A run that ended with another: that other one's end, told too, is the run's. A
            // run whose monitor went away ends alone.
            if (!ending && event.Code != kEndedWithAnother && event.Code != kMonitorGone &&
                !(event.Run < alone.size() && alone[event.Run])) {
                // With three runs, if run 2 first ends with kEndedWithAnother, nothing happens
                // yet; when run 0 then ends with 0, that is the result, and only run 1 is left to
                // ask. Codes told after that are dropped.
                end.Code = event.Code;
                stopAll(0);
            }
            break;
        case MonitorRuns::Event::Kind::MonitorAdded:
            if (!ending) {
                // The result can be ignored: a failed start has already set the code and asked the
                // others to end.
                start(event.Monitor);
            }
            break;
        case MonitorRuns::Event::Kind::MonitorGone:
            // Its run ends alone, whatever it ends with: asked to, in case its window does not
            // go with the monitor.
            for (std::size_t run : going) {
                // The alone mark keeps a run from being asked twice. It also tells an old run from
                // a newer one on a monitor that came back with the same Id.
                if (placed[run].Id == event.Monitor.Id && !alone[run]) {
                    alone[run] = true;
                    runs.Leave(run);
                }
            }
            break;
        case MonitorRuns::Event::Kind::Failed:
            if (!ending) {
                end.Code = event.Code;
                stopAll(0);
            }
            break;
        }
    }
    return end;
}

ThreadMonitorRuns::ThreadMonitorRuns(Run run, bool followsMonitors)
    : run_(std::move(run)), follows_(followsMonitors) {}

void ThreadMonitorRuns::Tell(Event event) {
    {
        std::lock_guard lock(mutex_);
        told_.push_back(event);
    }
    changed_.notify_all();
}

ThreadMonitorRuns::~ThreadMonitorRuns() {
    {
        std::lock_guard lock(mutex_);
        // The stops are set under the mutex because Idle tests them under it; otherwise a wake-up
        // could fall between that test and the sleep, and be lost.
        for (const std::unique_ptr<Slot>& slot : slots_) {
            if (slot) {
                slot->Stop.Request();
            }
        }
    }
    changed_.notify_all();
    // Joined without the mutex, which each ending thread needs to record its end; holding it here
    // would deadlock.
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (slot && slot->Thread.joinable()) {
            slot->Thread.join();
        }
    }
}

bool ThreadMonitorRuns::Start(std::size_t index, const ui::Monitor& monitor) {
    std::lock_guard lock(mutex_);
    if (slots_.size() <= index) {
        slots_.resize(index + 1);
    }
    // The slots are held by pointer so that a resize does not move them: running threads keep
    // references into them. An index must be started only once, since replacing a slot whose
    // thread is joinable terminates the process.
    slots_[index] = std::make_unique<Slot>();
    Slot& slot = *slots_[index];
    ++going_;
    slot.Thread = std::thread([this, &slot, index, monitor] {
        int code = 1;
        try {
            code = run_(MonitorRunPlace{monitor, index, 0}, slot.Stop);
        } catch (...) {
            // An exception leaving the thread's function would terminate the whole process, so it
            // becomes exit code 1.
            code = 1;
        }
        {
            std::lock_guard ended(mutex_);
            slot.Ended = true;
            slot.Code = slot.Killed ? 1 : code;
            // Queued in the same locked step that lowers going_, so Wait cannot find no run going
            // while an end is still untold.
            ended_.push_back(index);
            --going_;
        }
        changed_.notify_all();
    });
    return true;
}

MonitorRuns::Event ThreadMonitorRuns::Wait(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Ends come before scripted events, even those told earlier.
        if (!ended_.empty()) {
            const std::size_t run = ended_.front();
            ended_.erase(ended_.begin());
            return Event{Event::Kind::Ended, run, slots_[run]->Code, 0};
        }
        if (!told_.empty()) {
            const Event event = told_.front();
            told_.erase(told_.begin());
            return event;
        }
        if (going_ > 0 && idle_ == going_) {
            if (!deadline) {
                throw std::logic_error("every run waits for its stop and none is asked for: the "
                                       "supervisor would wait for ever");
            }
            // Time jumps instead of passing: at 0 s with a deadline of 3 s, the clock reads 3 s at
            // once and the supervisor's next check kills. The maximum keeps a deadline already
            // past from turning the clock back.
            now_ = std::max(now_, *deadline);
            return Event{Event::Kind::Timeout, 0, 0, 0};
        }
        if (going_ == 0) {
            throw std::logic_error("no run is going: nothing can end any more");
        }
        changed_.wait(lock);
    }
}

void ThreadMonitorRuns::Stop(std::size_t index, int signal) {
    {
        std::lock_guard lock(mutex_);
        if (signal == 0) {
            // The signal's number is not kept; only zero or not matters, and zero is what lets
            // RunMonitor return kEndedWithAnother.
            slots_[index]->Stop.RequestForAnother();
        } else {
            slots_[index]->Stop.Request();
        }
    }
    changed_.notify_all();
}

void ThreadMonitorRuns::Kill(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        // Marked in the same locked step as the request, so the thread sees it when it records its
        // code, and reports 1 whatever the run returned.
        slots_[index]->Killed = true;
        slots_[index]->Stop.Request();
    }
    changed_.notify_all();
}

MonitorRuns::Clock::time_point ThreadMonitorRuns::Now() {
    std::lock_guard lock(mutex_);
    return now_;
}

void ThreadMonitorRuns::Idle(RunStop& stop) {
    std::unique_lock lock(mutex_);
    ++idle_;
    // Wakes Wait, which compares the idle count with the runs going.
    changed_.notify_all();
    changed_.wait(lock, [&stop] { return stop.Requested(); });
    --idle_;
}

} // namespace saver
