// pluie-saver: the rain alone, as idle-time daemons start screen savers. No dialog: the grid and
// the speed come from the per-user settings file that the dialog of `pluie` writes. The rain
// goes to the window the daemon names, to one given on the command line, to the root window,
// or to full-screen windows of its own: one per monitor that the X server reports, each drawn
// by a process of its own so that every monitor gets a whole rain of its own.
//
// In a Wayland session (WAYLAND_DISPLAY) with no window given, or with --wayland, the rain goes
// to surfaces of its own over every output of the compositor when it offers layer surfaces:
// pluie-saver-wayland draws them, without this program's toolkit, and this process becomes it
// before the toolkit starts. A compositor without them leaves the X display (XWayland), when one
// is named and Wayland was not forced; without one, one line says what is missing, exit code 1.
//
// SIGTERM (how daemons end their saver), SIGINT and SIGHUP end the run within a tick: the
// windows are let go of (the connection to the display closed), then the process ends by that
// same signal, its default action, as daemons expect of the programs they stop. Those signals
// are unblocked at the start: a blocked mask is kept across exec, and some session managers
// and shells start their children so. A display that cannot be used ends it before any
// window, with one line on stderr and exit code 1; a display lost during the run ends it with
// exit code 1 too.

#include "assets/Assets.h"
#include "saver/ForkMonitorRuns.h"
#include "saver/MonitorRun.h"
#include "saver/SaverOptions.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "settings/UserSettings.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"
#if PLUIE_WITH_WAYLAND
#include "ui/wayland/OutputWatch.h"
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "pluie-saver";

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

// One saver's whole run in this process, on `qt` (started here when null): on a window given (or
// the root window), on one of the toolkit's, or, given its place, on a window of its own over
// one monitor, stopped by stop. Returns the exit code.
int RunOne(const saver::SaverOptions& options, const char* argv0,
           std::unique_ptr<ui::qt::QtBackend> started = nullptr,
           const saver::MonitorRunPlace* monitor = nullptr, saver::RunStop* stop = nullptr) {
    const std::size_t monitorIndex = monitor != nullptr ? monitor->Index : 0;
    if (started == nullptr) {
        // Said once, by the first monitor's run.
        started = StartToolkit(options, argv0, monitorIndex == 0);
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
    if (!settings.Complaint.empty() && monitorIndex == 0) {
        std::cerr << saver::ComplaintLine(kProgram, folder / settings::SettingsFileName, settings)
                  << '\n';
    }

    saver::SaverBackend backend(qt, std::cerr);
    saver::SaverIdentity identity{static_cast<std::uint64_t>(getpid()), 0};
    // What ends the run: EndRules (a click or a key on a window of its own, a window of its own
    // gone a failed run, a window given gone its end).
    if (monitor != nullptr) {
        // A window of its own over the monitor; the first monitor's takes the keyboard.
        return saver::RunMonitor(backend, kProgram, settings, *monitor, saver::RunWindow::Covering,
                                 *stop, identity.Process);
    }
    ui::WindowPlace place = ui::WindowPlace::Own();
    saver::RunWindow kind = saver::RunWindow::Own;
    if (options.Where != saver::Target::OwnWindow) {
        const std::uint32_t id = options.Where == saver::Target::Given ? options.WindowId : 0;
        identity.Window = id;
        place = ui::WindowPlace::Given(id);
        kind = saver::RunWindow::Given;
    }
    ui::TApplication app(backend, kProgram);
    return saver::RunSaver(app, settings, place, saver::EndRules::Of(kind), identity);
}

// One run per monitor, each in a child process, under the supervisor (saver/MonitorRun.h):
// the first child's end ends the others, and its exit code is the run's; a stop signal goes on
// to every child, and then ends this process.
int RunOnMonitors(const saver::SaverOptions& options, const char* argv0,
                  const std::vector<ui::Monitor>& monitors) {
    saver::ForkMonitorRuns runs(
        monitors.size(), {saver::kStopSignals.begin(), saver::kStopSignals.end()},
        [&options, argv0](const saver::MonitorRunPlace& place, saver::RunStop& stop) {
            return RunOne(options, argv0, nullptr, &place, &stop);
        },
        std::cerr, kProgram);
    const saver::MonitorRunsEnd end = saver::SuperviseMonitorRuns(runs, monitors);
    if (end.Signal != 0) {
        saver::EndBySignal(end.Signal);
    }
    return end.Code;
}

#if PLUIE_WITH_WAYLAND
// The Wayland saver: beside this program in the build tree, in its libexec folder once
// installed (PLUIE_SAVER_WAYLAND_FROM_BIN: its path from the programs' folder).
std::filesystem::path WaylandSaver() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
    std::filesystem::path beside = folder / "pluie-saver-wayland";
    if (std::filesystem::exists(beside, error)) {
        return beside;
    }
    return (folder / PLUIE_SAVER_WAYLAND_FROM_BIN).lexically_normal();
}

// The Wayland path when the session gives it (or it is forced) and the compositor offers layer
// surfaces: this process becomes the Wayland saver, with the same arguments. Returns when the
// X11 path is taken instead; an exit code when the run cannot start at all.
std::optional<int> TakeWaylandPath(const saver::SaverOptions& options, char** argv) {
    if (saver::FirstPath(options, std::getenv("WAYLAND_DISPLAY")) != saver::DisplayPath::Wayland) {
        return std::nullopt;
    }
    try {
        // Asks the compositor what it offers, as the Wayland saver's own start will.
        const ui::wayland::OutputWatch probe;
    } catch (const ui::wayland::Unavailable& missing) {
        if (saver::FallsBackToX11(options, std::getenv("DISPLAY"))) {
            return std::nullopt;
        }
        std::cerr << kProgram << ": " << missing.what() << '\n';
        return 1;
    }
    const std::string program = WaylandSaver().string();
    std::vector<char*> args{const_cast<char*>(program.c_str())};
    for (char** arg = argv + 1; *argv != nullptr && *arg != nullptr; ++arg) {
        args.push_back(*arg);
    }
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv(program.c_str(), args.data());
    std::cerr << kProgram << ": " << program << " : " << std::strerror(errno) << '\n';
    return 1;
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const saver::SaverOptions options =
        saver::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (const std::optional<int> answered =
            saver::AnswerWithoutRun(options, kProgram, std::cout, std::cerr)) {
        return *answered;
    }
    // The daemon's window that is no window: the command line is right, the run cannot start.
    if (!options.Error.empty()) {
        std::cerr << kProgram << ": " << options.Error << '\n';
        return 1;
    }
#if PLUIE_WITH_WAYLAND
    if (argc > 0) {
        if (const std::optional<int> code = TakeWaylandPath(options, argv)) {
            return *code;
        }
    }
#endif
    // The X display alone: never the toolkit's own Wayland plugin, whose windows a compositor
    // places as it likes (the saver's Wayland path is its own), unless the user names it.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM");
        platform == nullptr || *platform == '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // Installed before the toolkit starts, so that a request that comes while it connects is
    // not lost; the first tick then ends the run.
    saver::InstallStopSignals();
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
            code = RunOne(options, argv0, std::move(qt));
        }
    } else {
        code = RunOne(options, argv0);
    }
    // Everything of the run is gone by now, its windows let go of.
    if (const int signal = saver::StopSignal(); signal != 0) {
        saver::EndBySignal(signal);
    }
    return code;
}
