#pragma once
// The runs of a saver over several monitors as child processes of the supervisor (POSIX).
//
// A child's end is taken through a signal descriptor, not a handler; the stop signals that come
// to the supervisor are taken there too. Each child started with the others holds the writing
// end of a pipe of its own, which its end closes (whatever ends it), and watches the others'
// reading ends: one monitor's end so ends the others also while the supervisor is stopped. A
// child whose monitor went away (exit code kMonitorGone, or SIGUSR1 from the supervisor, told
// of it) first writes a byte there, so that the others let its end go. A child started later, for a
// monitor that came, has no pipe: its end reaches the others through the supervisor. A child whose
// supervisor dies without ending it (SIGKILL, a crash) is killed with it.

#include "saver/MonitorRun.h"

#include <array>
#include <csignal>
#include <functional>
#include <ostream>
#include <sys/types.h>
#include <vector>

namespace saver {

// The signals that stop a saver's run (how daemons and idle tools end their savers, a
// terminal's interrupt, a closed session): the run ends within a tick, its windows let go of,
// and the process then ends by that signal.
inline constexpr std::array<int, 3> kStopSignals{SIGTERM, SIGINT, SIGHUP};

// Handles the stop signals (a stop request for the run, RequestStopBySignal) and unblocks them:
// the mask of the process that started this one is kept across exec and may hold them, and a
// signal held so would never end the run.
void InstallStopSignals();

// Ends the process by `signal` with its default action, whatever mask or handler it has.
[[noreturn]] void EndBySignal(int signal);

class ForkMonitorRuns final : public MonitorRuns {
public:
    // What a child does: its monitor's run, whose exit code is the child's; a child whose run
    // was ended by a stop signal ends by that signal.
    using Run = std::function<int(const MonitorRunPlace& place, RunStop& stop)>;
    // count: the monitors that will be started; stopSignals: the signals passed on.
    ForkMonitorRuns(std::size_t count, std::vector<int> stopSignals, Run run,
                    std::ostream& messages, const char* program);
    // The signal mask as it was.
    ~ForkMonitorRuns() override;

    // Where monitors come and go: Wait also watches descriptor, and once it is readable calls
    // read, whose events (MonitorAdded, MonitorGone, Failed) it then tells. The children close
    // the descriptor as they start.
    struct MonitorSource {
        int Descriptor = -1;
        std::function<std::vector<Event>()> Read;
    };
    void FollowMonitors(MonitorSource source);
    bool FollowsMonitors() const override { return static_cast<bool>(source_.Read); }
    ForkMonitorRuns(const ForkMonitorRuns&) = delete;
    ForkMonitorRuns& operator=(const ForkMonitorRuns&) = delete;

    bool Start(std::size_t index, const ui::Monitor& monitor) override;
    Event Wait(std::optional<Clock::time_point> deadline) override;
    void Stop(std::size_t index, int signal) override;
    void Kill(std::size_t index) override;
    // SIGUSR1, which the child takes for its monitor gone: it ends with kMonitorGone.
    void Leave(std::size_t index) override;
    Clock::time_point Now() override { return Clock::now(); }

private:
    // Closes this process's ends of the pipes, but monitor kept's writing end; returns the
    // reading ends left open (the other monitors').
    std::vector<int> CloseEnds(std::size_t kept);

    Run run_;
    std::ostream& messages_;
    const char* program_;
    sigset_t waited_{};
    sigset_t before_{};
    int signals_ = -1; // the signal descriptor of waited_
    MonitorSource source_;
    // ends_[i]: monitor i's pipe, {reading end, writing end}; {-1, -1} where none could be made
    // (that monitor's end then goes to the others through the supervisor only).
    std::vector<std::array<int, 2>> ends_;
    bool ends_closed_ = false;
    std::vector<pid_t> children_; // by monitor; 0: not started, or collected
    std::vector<Event> collected_;
};

} // namespace saver
