// pluie-starting-file: puts the starting settings file into the current folder when it holds
// none, as pluie-menu does in the per-user folder: the preset whose grid covers the display's
// primary monitor (no display: the 1024X768 row), speed 0. The program never makes the file at
// start; scripts/run.sh runs this before it, once the display is known. A file (or any entry of
// its name) that is there is kept as it is.
//
// Prints one line when it writes the file, nothing when one is there; on a failure, the reason
// on stderr and exit code 1.

#include "launcher/PrimaryScreen.h"
#include "settings/Presets.h"
#include "settings/UserSettings.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    // The arguments are Qt's (-display and the like).
    const std::filesystem::path folder = ".";
    if (pluie::desktop::HasSettingsEntry(folder)) {
        return 0;
    }
    const std::optional<ui::TSize> screen = pluie::desktop::PrimaryScreenSize(argc, argv);
    const pluie::desktop::PrepareResult prepared =
        pluie::desktop::PrepareUserSettings(folder, StartingSettingsFor(screen));
    if (!prepared.Ok) {
        std::fprintf(stderr, "pluie-starting-file: %s : %s\n", prepared.FailedPath.c_str(),
                     prepared.Reason.c_str());
        return 1;
    }
    if (prepared.WroteStartingFile) {
        std::printf("pluie-starting-file: wrote a starting %s (%s, speed 0) in %s\n",
                    settings::SettingsFileName,
                    ResolutionPresets[CoveringPresetIndex(screen)].Caption,
                    std::filesystem::current_path().c_str());
    }
    return 0;
}
