// pluie-saver-wayland: the saver on a Wayland compositor that offers layer surfaces, without any
// toolkit (pluie-saver starts it, before its own toolkit, when the session is Wayland's). Each
// output gets a process of its own, which connects on its own and draws a whole rain of its
// own on a surface above every window of that output, with its own seed and its grid grown to
// the output; the supervisor, which draws nothing, follows the outputs: one that comes gets a
// run within a moment, one that goes takes its run with it, the others go on.
//
// Nobody watches for activity here but the saver itself: a key, a button, the wheel, a touch
// or the pointer moved beyond a few pixels ends every run, exit code 0. SIGTERM, SIGINT and
// SIGHUP end it by that signal once the surfaces are let go of, as the X11 saver does. A
// compositor that cannot be used ends it before any surface with one line and exit code 1;
// the compositor gone during the run ends it with one line and exit code 1 too.

#include "saver/ForkMonitorRuns.h"
#include "saver/MonitorRun.h"
#include "saver/SaverOptions.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "settings/UserSettings.h"
#include "ui/wayland/OutputWatch.h"
#include "ui/wayland/WaylandBackend.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "pluie-saver";
// The exit code of a run whose connection broke (the compositor gone): every run ends, and the
// saver says so once, with exit code 1.
constexpr int kCompositorLost = 5;
constexpr const char* kCompositorLostLine = "la connexion au compositeur Wayland est perdue";

// One output's run, in its own process: a connection of its own, the settings read as the X11
// saver reads them, the rain on a layer surface over the output until what ends it.
int RunOutput(const saver::MonitorRunPlace& place, saver::RunStop& stop) {
    try {
        ui::wayland::WaylandBackend wayland;
        // The output as this connection sees it; gone already, it takes its run with it.
        const std::vector<ui::Monitor> outputs = wayland.Monitors();
        const auto output =
            std::find_if(outputs.begin(), outputs.end(),
                         [&place](const ui::Monitor& m) { return m.Id == place.Monitor.Id; });
        if (output == outputs.end()) {
            return saver::kMonitorGone;
        }
        saver::MonitorRunPlace mine = place;
        mine.Monitor = *output;
        // The first output in the rain's pixels: a missing file's grid is the preset covering it.
        const ui::Monitor& first = outputs.front();
        const int scale = std::max(first.Scale, 1);
        const ui::TSize screen{(first.Area.Width() + scale - 1) / scale,
                               (first.Area.Height() + scale - 1) / scale};
        const std::filesystem::path folder = pluie::desktop::UserSettingsFolder();
        const saver::SaverSettings settings =
            !folder.empty()
                ? saver::ReadSaverSettings(folder, wayland.FormatSettings(), screen)
                : saver::FallbackSettings("aucun dossier personnel n'est connu.", screen);
        // Said once, by the first output's run.
        if (!settings.Complaint.empty() && place.Index == 0) {
            std::cerr << saver::ComplaintLine(kProgram, folder / settings::SettingsFileName,
                                              settings)
                      << '\n';
        }
        saver::SaverBackend backend(wayland, std::cerr);
        return saver::RunMonitor(backend, kProgram, settings, mine, saver::RunWindow::Layer, stop,
                                 static_cast<std::uint64_t>(getpid()));
    } catch (const ui::BackendFailure&) {
        return kCompositorLost;
    } catch (const ui::wayland::Unavailable&) {
        // Connected a moment ago by the supervisor: the compositor has just gone.
        return kCompositorLost;
    }
}

// The supervisor's events from the outputs it watches.
std::vector<saver::MonitorRuns::Event> ReadOutputs(ui::wayland::OutputWatch& watch) {
    using Event = saver::MonitorRuns::Event;
    std::vector<Event> events;
    const ui::wayland::OutputWatch::Change change = watch.Read();
    for (const std::uint32_t gone : change.Gone) {
        Event event;
        event.What = Event::Kind::MonitorGone;
        event.Monitor.Id = gone;
        events.push_back(event);
    }
    for (const ui::Monitor& added : change.Added) {
        Event event;
        event.What = Event::Kind::MonitorAdded;
        event.Monitor = added;
        events.push_back(event);
    }
    if (change.Lost) {
        Event event;
        event.What = Event::Kind::Failed;
        event.Code = kCompositorLost;
        events.push_back(event);
    }
    return events;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const saver::SaverOptions options =
        saver::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (const std::optional<int> answered =
            saver::AnswerWithoutRun(options, kProgram, std::cout, std::cerr)) {
        return *answered;
    }
    // Its own surfaces only: a window given, or the X display asked for, is pluie-saver's.
    if (options.Path == saver::DisplayPath::X11 || (options.Path != saver::DisplayPath::Wayland &&
                                                    options.Where != saver::Target::OwnWindow)) {
        std::cerr << kProgram
                  << ": les sorties Wayland seulement (une fenêtre donnée ou --x11 : pluie-saver)\n"
                  << saver::SaverUsage(kProgram);
        return 2;
    }
    saver::InstallStopSignals();

    std::optional<ui::wayland::OutputWatch> watch;
    try {
        watch.emplace();
    } catch (const ui::wayland::Unavailable& missing) {
        std::cerr << kProgram << ": " << missing.what() << '\n';
        return 1;
    }
    // A stop signal that came while it connected: no run starts.
    if (const int signal = saver::StopSignal(); signal != 0) {
        saver::EndBySignal(signal);
    }
    const std::vector<ui::Monitor> outputs = watch->Outputs();
    saver::MonitorRunsEnd end;
    {
        saver::ForkMonitorRuns runs(outputs.size(),
                                    {saver::kStopSignals.begin(), saver::kStopSignals.end()},
                                    RunOutput, std::cerr, kProgram);
        runs.FollowMonitors({watch->Descriptor(), [&watch] { return ReadOutputs(*watch); }});
        end = saver::SuperviseMonitorRuns(runs, outputs);
    }
    watch.reset();
    if (end.Signal != 0) {
        saver::EndBySignal(end.Signal);
    }
    if (const int signal = saver::StopSignal(); signal != 0) {
        saver::EndBySignal(signal);
    }
    if (end.Code == kCompositorLost) {
        std::cerr << kProgram << ": " << kCompositorLostLine << '\n';
        return 1;
    }
    return end.Code;
}
