// pluie-saver: the rain alone, as idle-time daemons start screen savers. No dialog: the grid and
// the speed come from the per-user settings file that the dialog of `pluie` writes. The rain
// goes to the window the daemon names, to one given on the command line, to the root window,
// or to full-screen windows of its own: one per monitor that the X server reports, each drawn
// by a process of its own so that every monitor gets a whole rain of its own.
//
// SIGTERM (how daemons end their saver), SIGINT and SIGHUP end the run within a tick: the
// windows are let go of (the connection to the display closed), then the process ends by that
// same signal, its default action, as daemons expect of the programs they stop. Those signals
// are unblocked at the start: a blocked mask is kept across exec, and some session managers
// and shells start their children so. A display that cannot be used ends it before any
// window, with one line on stderr and exit code 1; a display lost during the run ends it with
// exit code 1 too.

#include "assets/Assets.h"
#include "saver/SaverOptions.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "settings/UserSettings.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "pluie-saver";
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int signal) {
    saver::RequestStopBySignal(signal);
}

// Handles the stop signals and unblocks them: the mask of the process that started this one
// may hold them, and a signal held so would never end the run.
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

// Ends the process by `signal` with its default action.
[[noreturn]] void EndBySignal(int signal) {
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

// Where one run draws: a window given (or the root window), a full-screen window of the
// toolkit's, or a window of its own over one monitor.
struct Where {
    std::optional<ui::Monitor> Monitor;
    std::uint64_t MonitorIndex = 0;
};

// The toolkit's start, seeing only the display option (the rest is ours). Null, with the
// problem said on stderr when `tell`, when the display cannot be used.
std::unique_ptr<ui::qt::QtBackend> StartToolkit(const saver::SaverOptions& options,
                                                const char* argv0, bool tell) {
    // Qt keeps the count and the arguments for the application's life.
    static std::vector<std::string> qtArgs;
    static std::vector<char*> qtArgv;
    static int qtArgc = 0;
    qtArgs = {argv0 != nullptr ? argv0 : kProgram};
    if (options.Display) {
        qtArgs.insert(qtArgs.end(), {"-display", *options.Display});
    }
    qtArgv.clear();
    for (std::string& a : qtArgs) {
        qtArgv.push_back(a.data());
    }
    qtArgv.push_back(nullptr);
    qtArgc = static_cast<int>(qtArgs.size());
    try {
        return std::make_unique<ui::qt::QtBackend>(qtArgc, qtArgv.data());
    } catch (const ui::qt::DisplayUnusable& problem) {
        if (tell) {
            std::cerr << kProgram << ": " << problem.what() << '\n';
        }
        return nullptr;
    }
}

// One saver's whole run in this process, on `qt` (started here when null). Returns the exit
// code.
int RunOne(const saver::SaverOptions& options, const char* argv0, const Where& where,
           std::unique_ptr<ui::qt::QtBackend> started = nullptr) {
    if (started == nullptr) {
        // Said once, by the first monitor's run.
        started = StartToolkit(options, argv0, where.MonitorIndex == 0);
        if (started == nullptr) {
            return 1;
        }
    }
    ui::qt::QtBackend& qt = *started;
    qt.SetApplicationIcon(assets::AppIcon());

    // The folder that the menu's launcher runs the program in, so that a choice made in the
    // dialog from the menu serves the saver too.
    const std::filesystem::path folder = pluie::desktop::UserSettingsFolder();
    const saver::SaverSettings settings =
        !folder.empty()
            ? saver::ReadSaverSettings(folder, qt.FormatSettings(), qt.PrimaryScreenSize())
            : saver::FallbackSettings("aucun dossier personnel n'est connu.",
                                      qt.PrimaryScreenSize());
    // Said once, by the first monitor's run.
    if (!settings.Complaint.empty() && where.MonitorIndex == 0) {
        std::cerr << saver::ComplaintLine(kProgram, folder / settings::SettingsFileName, settings)
                  << '\n';
    }

    saver::SaverBackend backend(qt, std::cerr);
    saver::SaverIdentity identity{static_cast<std::uint64_t>(getpid()), 0};
    // What ends the run: EndRules (a click or a key on a window of its own, a window of its own
    // gone a failed run, a window given gone its end).
    ui::WindowPlace place = ui::WindowPlace::Own();
    saver::RunWindow kind = saver::RunWindow::Own;
    if (where.Monitor) {
        // The first monitor's window takes the keyboard; a click or a key in any ends the run.
        place = ui::WindowPlace::Covering(*where.Monitor, where.MonitorIndex == 0);
        kind = saver::RunWindow::Covering;
        identity.Window = where.MonitorIndex + 1;
    } else if (options.Where != saver::Target::OwnWindow) {
        const std::uint32_t id = options.Where == saver::Target::Given ? options.WindowId : 0;
        identity.Window = id;
        place = ui::WindowPlace::Given(id);
        kind = saver::RunWindow::Given;
    }
    ui::TApplication app(backend, kProgram);
    return saver::RunSaver(app, settings, place, saver::EndRules::Of(kind), identity);
}

// The exit code of a monitor's run that ended because another monitor's run had ended: not
// the run's own end, which that other run's status gives. Never the saver's exit code.
constexpr int kEndedWithAnother = 3;

std::atomic<bool> another_ended{false};

// Watches the reading ends of the other monitors' pipes: once one of them is closed (that
// monitor's run has ended, whatever ended it), this run is asked to stop.
void WatchTheOthers(std::vector<int> ends) {
    if (ends.empty()) {
        return;
    }
    std::thread([ends = std::move(ends)] {
        std::vector<pollfd> watched;
        for (int end : ends) {
            watched.push_back(pollfd{end, POLLIN, 0});
        }
        for (;;) {
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            for (const pollfd& end : watched) {
                // Nothing is ever written: readable means closed.
                if ((end.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    another_ended = true;
                    saver::RequestStop();
                    return;
                }
            }
        }
    }).detach();
}

// How long the children have to end once they are asked to: one tick and letting go of their
// windows take far less. A child that is stopped (SIGSTOP), or stuck, is killed after it, so
// that it neither holds up the run's end nor keeps its monitor and the keyboard.
constexpr std::chrono::seconds kChildrenGrace{3};

// One run per monitor, each in a child process. The run ends when the first child ends (a
// click or a key on its monitor, its window gone, a failure): the others are stopped and its
// exit code is the run's. A stop signal goes on to every child, and then ends this process.
// Children that have not ended kChildrenGrace after they were asked to are killed. The
// children also end one another without this process: each holds the writing end of a pipe
// of its own, which its end closes, and watches the others' (so that one monitor's end ends
// the others even while this process is stopped).
int RunOnMonitors(const saver::SaverOptions& options, const char* argv0,
                  const std::vector<ui::Monitor>& monitors) {
    // A child's end is taken through sigtimedwait, not a handler (a handler of its own also
    // undoes an inherited SIG_IGN, under which ended children would leave no trace to wait for).
    struct sigaction noted {};
    noted.sa_handler = [](int) {};
    sigemptyset(&noted.sa_mask);
    sigaction(SIGCHLD, &noted, nullptr);
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    for (int signal : kStopSignals) {
        sigaddset(&waited, signal);
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &waited, &before);

    std::vector<pid_t> children;
    int result = 0;
    int endSignal = 0;
    bool ending = false;
    std::chrono::steady_clock::time_point killAt{};
    // Asks every child to end; the grace starts with the first request.
    auto stopAll = [&](int signal) {
        if (!ending) {
            ending = true;
            killAt = std::chrono::steady_clock::now() + kChildrenGrace;
        }
        for (pid_t child : children) {
            kill(child, signal);
        }
    };
    // ends[i]: monitor i's pipe, {reading end, writing end}; {-1, -1} where none could be made
    // (that monitor's end then goes to the others through this process only).
    std::vector<std::array<int, 2>> ends(monitors.size(), {-1, -1});
    for (std::array<int, 2>& pair : ends) {
        if (pipe2(pair.data(), O_CLOEXEC) != 0) {
            pair = {-1, -1};
        }
    }
    auto closeEnds = [&ends](std::size_t keptWriting) {
        std::vector<int> reading;
        for (std::size_t j = 0; j < ends.size(); ++j) {
            if (ends[j][0] < 0) {
                continue;
            }
            if (j == keptWriting) {
                close(ends[j][0]);
            } else {
                close(ends[j][1]);
                reading.push_back(ends[j][0]);
            }
        }
        return reading;
    };
    std::fflush(nullptr);
    const pid_t self = getpid();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // A run whose parent dies without ending it (SIGKILL, a crash) does not stay
            // behind. SIGKILL, which no mask, handler or stop can hold off: nobody is left
            // to tell, and the X server frees a dead client's windows and grab as it does
            // those of a connection closed in order.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self) {
                _exit(1);
            }
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            sigemptyset(&plain.sa_mask);
            sigaction(SIGCHLD, &plain, nullptr);
            sigprocmask(SIG_SETMASK, &before, nullptr);
            WatchTheOthers(closeEnds(i));
            const int code = RunOne(options, argv0, Where{monitors[i], i});
            if (const int signal = saver::StopSignal(); signal != 0) {
                EndBySignal(signal);
            }
            std::fflush(nullptr);
            _exit(code == 0 && another_ended ? kEndedWithAnother : code);
        }
        if (child < 0) {
            std::cerr << kProgram << ": impossible de lancer la pluie d'un écran\n";
            result = 1;
            stopAll(SIGTERM);
            break;
        }
        children.push_back(child);
    }
    // The reading ends too: this process learns of the ends through SIGCHLD.
    for (int reading : closeEnds(ends.size())) {
        close(reading);
    }

    while (!children.empty()) {
        siginfo_t info{};
        int signal = 0;
        if (ending) {
            const auto left = killAt - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                for (pid_t child : children) {
                    kill(child, SIGKILL);
                }
                signal = sigwaitinfo(&waited, &info);
            } else {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                const timespec wait{static_cast<std::time_t>(ns / 1000000000),
                                    static_cast<long>(ns % 1000000000)};
                signal = sigtimedwait(&waited, &info, &wait);
            }
        } else {
            signal = sigwaitinfo(&waited, &info);
        }
        if (signal < 0) {
            continue;
        }
        if (signal != SIGCHLD) {
            if (endSignal == 0) {
                endSignal = signal;
                stopAll(signal);
            }
            continue;
        }
        int status = 0;
        pid_t gone = 0;
        while ((gone = waitpid(-1, &status, WNOHANG)) > 0) {
            children.erase(std::remove(children.begin(), children.end(), gone), children.end());
            // A child that ended with another: that other one's status, collected too, is
            // the run's end.
            if (!ending && !(WIFEXITED(status) && WEXITSTATUS(status) == kEndedWithAnother)) {
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
                stopAll(SIGTERM);
            }
        }
    }
    if (endSignal != 0) {
        EndBySignal(endSignal);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const saver::SaverOptions options =
        saver::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (!options.Error.empty() && !options.ErrorInEnvironment) {
        std::cerr << kProgram << ": " << options.Error << '\n' << saver::SaverUsage(kProgram);
        return 2;
    }
    if (options.Help) {
        std::cout << saver::SaverUsage(kProgram);
        return 0;
    }
    // The daemon's window that is no window: the command line is right, the run cannot start.
    if (!options.Error.empty()) {
        std::cerr << kProgram << ": " << options.Error << '\n';
        return 1;
    }
    // Installed before the toolkit starts, so that a request that comes while it connects is
    // not lost; the first tick then ends the run.
    InstallStopSignals();
    const char* argv0 = argc > 0 ? argv[0] : kProgram;

    int code = 0;
    if (options.Where == saver::Target::OwnWindow) {
        // The monitors as the display reports them; over several, each gets a process of its
        // own, started without the toolkit (which is not carried over a fork).
        std::unique_ptr<ui::qt::QtBackend> qt = StartToolkit(options, argv0, true);
        if (qt == nullptr) {
            return 1;
        }
        const std::vector<ui::Monitor> monitors = qt->Monitors();
        if (monitors.size() > 1) {
            qt.reset();
            code = RunOnMonitors(options, argv0, monitors);
        } else {
            code = RunOne(options, argv0, Where{}, std::move(qt));
        }
    } else {
        code = RunOne(options, argv0, Where{});
    }
    // Everything of the run is gone by now, its windows let go of.
    if (const int signal = saver::StopSignal(); signal != 0) {
        EndBySignal(signal);
    }
    return code;
}
