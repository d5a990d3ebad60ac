// pluie-saver: the rain alone, as idle-time daemons start screen savers. No dialog: the grid and
// the speed come from the per-user settings file that the dialog of `pluie` writes. The rain
// goes to the window the daemon names, to one given on the command line, to the root window,
// or to a full-screen window of its own. SIGTERM (how daemons end their saver), SIGINT and
// SIGHUP end the run within a tick with exit code 0. A display that cannot be used ends it
// before any window, with one line on stderr and exit code 1.

#include "assets/Assets.h"
#include "launcher/UserSettings.h"
#include "saver/SaverOptions.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "ui/Forms.h"
#include "ui/qt/ForeignWindow.h"
#include "ui/qt/QtBackend.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kProgram = "pluie-saver";

void OnStopSignal(int /*signal*/) {
    saver::RequestStop();
}

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const saver::SaverOptions options =
        saver::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (!options.Error.empty()) {
        std::cerr << kProgram << ": " << options.Error << '\n' << saver::SaverUsage(kProgram);
        return 2;
    }
    if (options.Help) {
        std::cout << saver::SaverUsage(kProgram);
        return 0;
    }
    // Installed before the toolkit starts, so that a request that comes while it connects is
    // not lost; the first tick then ends the run.
    InstallStopSignals();

    // The toolkit sees only the display option, the rest is ours.
    std::vector<std::string> qtArgs{argc > 0 ? argv[0] : kProgram};
    if (options.Display) {
        qtArgs.insert(qtArgs.end(), {"-display", *options.Display});
    }
    std::vector<char*> qtArgv;
    for (std::string& a : qtArgs) {
        qtArgv.push_back(a.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size());
    std::optional<ui::qt::QtBackend> started;
    try {
        started.emplace(qtArgc, qtArgv.data());
    } catch (const ui::qt::DisplayUnusable& problem) {
        std::cerr << kProgram << ": " << problem.what() << '\n';
        return 1;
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
    if (!settings.Complaint.empty()) {
        std::cerr << saver::ComplaintLine(kProgram, folder / pluie::desktop::SettingsFileName,
                                          settings)
                  << '\n';
    }

    saver::SaverBackend backend(qt, std::cerr);
    const bool ownWindow = options.Where == saver::Target::OwnWindow;
    if (!ownWindow) {
        const std::uint32_t id = options.Where == saver::Target::Given ? options.WindowId : 0;
        const char* display = options.Display ? options.Display->c_str() : nullptr;
        backend.SetFirstWindow([id, display](ui::TForm& form) {
            return ui::qt::OpenForeignWindow(form, id, display, [] { saver::RequestStop(); });
        });
    }
    ui::TApplication app(backend, kProgram);
    return saver::RunSaver(app, settings, ownWindow);
}
