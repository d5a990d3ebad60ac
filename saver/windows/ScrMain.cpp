// pluie.scr: the rain as the system's screen saver on Windows. The system runs it with "/s"
// (the rain full screen on every monitor until the user does anything), "/p HWND" (the rain
// in the small preview of its settings page) and "/c" (the settings dialog alone); with no
// argument it is the dialog too. The settings file is the user's, in the application-data
// folder: the system starts a screen saver in a folder of its own.
//
// The process is per-monitor DPI aware (its manifest): the full-screen rain is drawn at a
// whole-number scale of each monitor's DPI, the preview at its host's awareness, and the
// settings dialog unaware, so that the system stretches it as it does the program's and its
// pixel layout stays the one it was drawn for.

#include "saver/MonitorRun.h"
#include "saver/SaverDialog.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "saver/ScrOptions.h"
#include "saver/windows/ProcessMonitorRuns.h"
#include "settings/Presets.h"
#include "settings/SettingsFile.h"
#include "settings/windows/AppDataSettings.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Dpi.h"
#include "ui/win32/Win32Internal.h"
#include "ui/win32/Win32ModalOwner.h"

#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kProgram = "pluie.scr";

std::vector<std::string> Arguments() {
    std::vector<std::string> out;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args != nullptr && i < count; ++i) {
        out.push_back(ui::win32::Utf8(args[i]));
    }
    LocalFree(args);
    return out;
}

// A box for the person who started the program by hand; nobody else passes such arguments.
void ErrorBox(const std::string& text) {
    MessageBoxW(nullptr, ui::win32::Wide(text).c_str(), L"pluie", MB_OK | MB_ICONERROR);
}

void* Handle(std::uint32_t window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

int Configure(ui::win32::Win32Backend& win32, const std::filesystem::path& folder,
              std::uint32_t owner) {
    ui::win32::UseUnawareWindows();
    // A first use makes the file the Start-menu entry's launcher makes: the preset that covers
    // the primary monitor (the first of the list), measured as the dialog and the program,
    // unaware of the DPI, see it.
    const ui::TRect primary = win32.Monitors().front().Area;
    const std::string problem =
        folder.empty()
            ? std::string("aucun dossier de données d'application n'est connu")
            : pluie::desktop::windows::PrepareSettingsFolder(
                  folder, StartingSettingsFor(ui::TSize{primary.Width(), primary.Height()}));
    if (!problem.empty()) {
        ErrorBox("Les réglages n'ont pas de place : " + problem + ".");
        return 1;
    }
    // The dialog reads and writes the settings file in the current folder.
    SetCurrentDirectoryW(folder.c_str());
    // Declared before the application: the owner is enabled again after the dialog's window
    // is gone, whatever way the run ends.
    std::unique_ptr<ui::win32::ModalOwner> modal;
    ui::TApplication app(win32, ui::win32::ExecutablePath());
    return saver::RunSettingsDialog(app, [owner, &modal](ui::TForm& dialog) {
        if (owner != 0) {
            modal = std::make_unique<ui::win32::ModalOwner>(dialog, Handle(owner));
        }
    });
}

// Nobody is there to answer a box while a screen saver runs: what is wrong with the settings
// goes to one line on the error stream (said by one process of a run only), and the rain
// takes the fixed grid.
// screen: the size the rain is drawn at on this process's monitor, whose covering preset a
// missing file gives (none for the preview: the 1024X768 row).
saver::SaverSettings ReadSettings(ui::win32::Win32Backend& win32,
                                  const std::filesystem::path& folder, bool complain,
                                  std::optional<ui::TSize> screen) {
    const saver::SaverSettings settings =
        !folder.empty() ? saver::ReadSaverSettings(folder, win32.FormatSettings(), screen)
                        : saver::FallbackSettings(
                              "aucun dossier de données d'application n'est connu.", screen);
    if (complain && !settings.Complaint.empty()) {
        std::cerr << saver::ComplaintLine(kProgram, folder / settings::SettingsFileName, settings)
                  << std::endl;
    }
    return settings;
}

// The rain of "/s" on one monitor, in this process, until what ends a full-screen run or stop:
// the whole run on a single monitor, or one monitor's run under the supervisor.
int RunOnMonitor(ui::win32::Win32Backend& win32, const std::filesystem::path& folder,
                 const saver::MonitorRunPlace& place, saver::RunStop& stop) {
    const int scale = place.Monitor.Scale;
    const ui::TSize screen{(place.Monitor.Area.Width() + scale - 1) / scale,
                           (place.Monitor.Area.Height() + scale - 1) / scale};
    // Said once, by the first monitor's run.
    const saver::SaverSettings settings = ReadSettings(win32, folder, place.Index == 0, screen);
    saver::SaverBackend backend(win32, std::cerr);
    // The monitors' processes start in the same second: their process ids tell their seeds
    // apart.
    return saver::RunMonitor(backend, ui::win32::ExecutablePath(), settings, place,
                             saver::RunWindow::FullScreen, stop, GetCurrentProcessId());
}

// "/s": on a single monitor, the run in this process; over several, this process is the
// supervisor (saver/MonitorRun.h), which draws nothing and starts one process per monitor,
// the first included ("/s /m:...", saver/windows/ProcessMonitorRuns.h). The first monitor's
// window takes the keyboard.
int FullScreen(ui::win32::Win32Backend& win32, const std::filesystem::path& folder,
               const std::optional<saver::ScrMonitor>& monitor) {
    saver::RunStop stop;
    if (monitor) {
        ui::Monitor covered;
        covered.Area = ui::TRect{monitor->Left, monitor->Top, monitor->Left + monitor->Width,
                                 monitor->Top + monitor->Height};
        covered.Scale =
            ui::WholePixelScaleOfDpi(ui::win32::MonitorDpi(monitor->Left, monitor->Top));
        // Outlives the run: its end, whatever ended the run, ends the other monitors'.
        const saver::windows::SupervisedRun supervised(*monitor, stop);
        return RunOnMonitor(win32, folder, {covered, monitor->Index, supervised.Group()}, stop);
    }
    const std::vector<ui::Monitor> monitors = win32.Monitors();
    if (monitors.size() == 1) {
        return RunOnMonitor(win32, folder, {monitors.front(), 0, 0}, stop);
    }
    saver::windows::ProcessMonitorRuns runs(std::cerr, kProgram);
    return saver::SuperviseMonitorRuns(runs, monitors).Code;
}

} // namespace

int main() {
    const std::vector<std::string> args = Arguments();
    const std::vector<std::string_view> views(args.begin(), args.end());
    saver::ScrOptions options = saver::ParseScrOptions(views);
    // A monitor that the desktop does not hold is none that the supervisor passes.
    if (options.Error.empty() && options.Monitor &&
        !saver::windows::OnTheDesktop(*options.Monitor)) {
        options.Error = "moniteur hors du bureau : " + saver::ScrMonitorArgument(*options.Monitor);
    }
    if (!options.Error.empty()) {
        std::cerr << kProgram << ": " << options.Error << '\n' << saver::ScrUsage();
        ErrorBox(options.Error + "\n\n" + saver::ScrUsage());
        return 2;
    }

    ui::win32::Win32Backend win32;
    const std::filesystem::path folder = pluie::desktop::windows::SettingsFolder();
    if (options.Mode == saver::ScrMode::Configure) {
        return Configure(win32, folder, options.Window);
    }
    if (options.Mode == saver::ScrMode::FullScreen) {
        return FullScreen(win32, folder, options.Monitor);
    }

    const saver::SaverSettings settings = ReadSettings(win32, folder, true, std::nullopt);
    saver::SaverBackend backend(win32, std::cerr);
    ui::TApplication app(backend, ui::win32::ExecutablePath());
    return saver::RunSaver(app, settings, ui::WindowPlace::Given(options.Window),
                           saver::EndRules::Of(saver::RunWindow::Given),
                           {GetCurrentProcessId(), options.Window});
}
