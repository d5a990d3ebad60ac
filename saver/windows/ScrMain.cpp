// pluie.scr: the rain as the system's screen saver on Windows. The system runs it with "/s"
// (the rain full screen until the user does anything), "/p HWND" (the rain in the small
// preview of its settings page) and "/c" (the settings dialog alone); with no argument it is
// the dialog too. The settings file is the user's, in the application-data folder: the system
// starts a screen saver in a folder of its own.

#include "launcher/UserSettings.h"
#include "launcher/windows/AppDataSettings.h"
#include "saver/SaverDialog.h"
#include "saver/SaverRain.h"
#include "saver/SaverSettings.h"
#include "saver/ScrOptions.h"
#include "saver/windows/ScrWindows.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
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
    const std::string problem =
        folder.empty() ? std::string("aucun dossier de données d'application n'est connu")
                       : pluie::desktop::windows::PrepareSettingsFolder(
                             folder, pluie::desktop::StartingSettings);
    if (!problem.empty()) {
        ErrorBox("Les réglages n'ont pas de place : " + problem + ".");
        return 1;
    }
    // The dialog reads and writes the settings file in the current folder.
    SetCurrentDirectoryW(folder.c_str());
    // Declared before the application: the owner is enabled again after the dialog's window
    // is gone, whatever way the run ends.
    std::unique_ptr<saver::windows::ModalOwner> modal;
    ui::TApplication app(win32, ui::win32::ExecutablePath());
    return saver::RunSettingsDialog(app, [owner, &modal](ui::TForm& dialog) {
        if (owner != 0) {
            modal = std::make_unique<saver::windows::ModalOwner>(dialog, Handle(owner));
        }
    });
}

} // namespace

int main() {
    const std::vector<std::string> args = Arguments();
    const std::vector<std::string_view> views(args.begin(), args.end());
    const saver::ScrOptions options = saver::ParseScrOptions(views);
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

    // Nobody is there to answer a box while a screen saver runs: what is wrong with the
    // settings goes to one line on the error stream, and the rain takes the fixed grid.
    const saver::SaverSettings settings =
        !folder.empty()
            ? saver::ReadSaverSettings(folder, win32.FormatSettings())
            : saver::FallbackSettings("aucun dossier de données d'application n'est connu.");
    if (!settings.Complaint.empty()) {
        std::cerr << saver::ComplaintLine(kProgram, folder / pluie::desktop::SettingsFileName,
                                          settings)
                  << std::endl;
    }
    saver::SaverBackend backend(win32, std::cerr);
    const bool fullScreen = options.Mode == saver::ScrMode::FullScreen;
    if (fullScreen) {
        backend.SetFirstWindow([&win32](ui::TForm& form) {
            return saver::windows::EndOnInput(win32.CreateNativeWindow(form));
        });
    } else {
        backend.SetFirstWindow([parent = Handle(options.Window)](ui::TForm& form) {
            return saver::windows::OpenPreviewWindow(form, parent);
        });
    }
    ui::TApplication app(backend, ui::win32::ExecutablePath());
    return saver::RunSaver(app, settings, fullScreen);
}
