#include "saver/ForkMonitorRuns.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace saver {

namespace {

// Watches the reading ends of the other monitors' pipes: once one of them is closed (that
// monitor's run has ended, whatever ended it), this run is asked to stop for it.
void WatchTheOthers(std::vector<int> ends, RunStop& stop) {
    if (ends.empty()) {
        return;
    }
    std::thread([ends = std::move(ends), &stop] {
        std::vector<pollfd> watched;
        for (int end : ends) {
            watched.push_back(pollfd{end, POLLIN, 0});
        }
        while (!watched.empty()) {
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if ((watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                // A byte: that run's monitor went away, and its end is its own alone. Closed
                // without one: that run ended, and this one ends with it.
                char byte = 0;
                if (read(watched[i].fd, &byte, 1) == 1) {
                    watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
                stop.RequestForAnother();
                return;
            }
        }
    }).detach();
}

// Set in a child by SIGUSR1: its monitor went away.
volatile std::sig_atomic_t leaving = 0;

void OnLeave(int) {
    leaving = 1;
    RequestStop();
}

} // namespace

namespace {
void OnStopSignal(int signal) {
    RequestStopBySignal(signal);
}
} // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kStopSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

void EndBySignal(int signal) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

ForkMonitorRuns::ForkMonitorRuns(std::size_t count, std::vector<int> stopSignals, Run run,
                                 std::ostream& messages, const char* program)
    : run_(std::move(run)), messages_(messages), program_(program), ends_(count, {-1, -1}),
      children_(count, 0) {
    // A handler of its own: one that is inherited as SIG_IGN would leave no trace of ended
    // children to wait for.
    struct sigaction noted {};
    noted.sa_handler = [](int) {};
    sigemptyset(&noted.sa_mask);
    sigaction(SIGCHLD, &noted, nullptr);
    sigemptyset(&waited_);
    sigaddset(&waited_, SIGCHLD);
    for (int signal : stopSignals) {
        sigaddset(&waited_, signal);
    }
    // SIGUSR1 too, so that a child has its handler before it can take one.
    sigset_t blocked = waited_;
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, &before_);
    signals_ = signalfd(-1, &waited_, SFD_CLOEXEC | SFD_NONBLOCK);
    for (std::array<int, 2>& pair : ends_) {
        if (pipe2(pair.data(), O_CLOEXEC) != 0) {
            pair = {-1, -1};
        }
    }
}

ForkMonitorRuns::~ForkMonitorRuns() {
    for (int reading : CloseEnds(ends_.size())) {
        close(reading);
    }
    if (signals_ >= 0) {
        close(signals_);
    }
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void ForkMonitorRuns::FollowMonitors(MonitorSource source) {
    source_ = std::move(source);
}

std::vector<int> ForkMonitorRuns::CloseEnds(std::size_t kept) {
    std::vector<int> reading;
    if (ends_closed_) {
        return reading;
    }
    for (std::size_t j = 0; j < ends_.size(); ++j) {
        if (ends_[j][0] < 0) {
            continue;
        }
        if (j == kept) {
            close(ends_[j][0]);
        } else {
            close(ends_[j][1]);
            reading.push_back(ends_[j][0]);
        }
    }
    return reading;
}

bool ForkMonitorRuns::Start(std::size_t index, const ui::Monitor& monitor) {
    // A monitor that came after the first runs: no pipe (the others could not watch it).
    if (children_.size() <= index) {
        children_.resize(index + 1, 0);
        ends_.resize(index + 1, {-1, -1});
    }
    std::fflush(nullptr);
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A run whose supervisor dies without ending it does not stay behind. SIGKILL, which
        // no mask, handler or stop can hold off: nobody is left to tell, and the X server frees
        // a dead client's windows and grab as it does those of a connection closed in order.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self) {
            _exit(1);
        }
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(SIGCHLD, &plain, nullptr);
        struct sigaction leave {};
        leave.sa_handler = OnLeave;
        sigemptyset(&leave.sa_mask);
        sigaction(SIGUSR1, &leave, nullptr);
        sigset_t mask = before_;
        sigdelset(&mask, SIGUSR1);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        // The supervisor's own: a child connects to the display on its own.
        if (signals_ >= 0) {
            close(signals_);
        }
        if (source_.Descriptor >= 0) {
            close(source_.Descriptor);
        }
        const int own = ends_closed_ ? -1 : ends_[index][1];
        RunStop stop;
        WatchTheOthers(CloseEnds(index), stop);
        int code = run_(MonitorRunPlace{monitor, index, 0}, stop);
        if (const int signal = StopSignal(); signal != 0) {
            EndBySignal(signal);
        }
        if (leaving != 0) {
            code = kMonitorGone;
        }
        if (code == kMonitorGone && own >= 0) {
            const char byte = 1;
            (void)!write(own, &byte, 1);
        }
        std::fflush(nullptr);
        _exit(code);
    }
    if (child < 0) {
        messages_ << program_ << ": impossible de lancer la pluie d'un écran\n";
        return false;
    }
    children_[index] = child;
    return true;
}

MonitorRuns::Event ForkMonitorRuns::Wait(std::optional<Clock::time_point> deadline) {
    // Every run is started by now: the supervisor learns of their ends through SIGCHLD.
    for (int reading : CloseEnds(ends_.size())) {
        close(reading);
    }
    ends_closed_ = true;
    for (;;) {
        if (!collected_.empty()) {
            const Event event = collected_.front();
            collected_.erase(collected_.begin());
            return event;
        }
        int timeout = -1;
        if (deadline) {
            const auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return Event{Event::Kind::Timeout, 0, 0, 0};
            }
            // Rounded up: a wait that ends before the deadline only comes back here.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeout = static_cast<int>(std::min<long long>(ms, 1000 * 1000));
        }
        pollfd watched[2] = {{signals_, POLLIN, 0}, {source_.Descriptor, POLLIN, 0}};
        const nfds_t count = source_.Read && source_.Descriptor >= 0 ? 2 : 1;
        if (poll(watched, count, timeout) < 0) {
            continue;
        }
        if (count == 2 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            for (const Event& event : source_.Read()) {
                collected_.push_back(event);
                // Nothing more will come from a display that failed.
                if (event.What == Event::Kind::Failed) {
                    source_.Descriptor = -1;
                }
            }
        }
        signalfd_siginfo info{};
        while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int signal = static_cast<int>(info.ssi_signo);
            if (signal != SIGCHLD) {
                collected_.push_back(Event{Event::Kind::Signal, 0, 0, signal});
                continue;
            }
            int status = 0;
            pid_t gone = 0;
            while ((gone = waitpid(-1, &status, WNOHANG)) > 0) {
                const auto found = std::find(children_.begin(), children_.end(), gone);
                if (found == children_.end()) {
                    continue;
                }
                *found = 0;
                collected_.push_back(Event{Event::Kind::Ended,
                                           static_cast<std::size_t>(found - children_.begin()),
                                           WIFEXITED(status) ? WEXITSTATUS(status) : 1, 0});
            }
        }
    }
}

void ForkMonitorRuns::Stop(std::size_t index, int signal) {
    if (children_[index] > 0) {
        kill(children_[index], signal == 0 ? SIGTERM : signal);
    }
}

void ForkMonitorRuns::Leave(std::size_t index) {
    if (children_[index] > 0) {
        kill(children_[index], SIGUSR1);
    }
}

void ForkMonitorRuns::Kill(std::size_t index) {
    if (children_[index] > 0) {
        kill(children_[index], SIGKILL);
    }
}

} // namespace saver
