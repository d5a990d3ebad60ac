// pluie-menu: what the desktop's menu entry starts. The program reads Ecran.txt in the folder
// it is started in and does not run without it, while a menu starts programs in the home
// folder, where a new user has no such file. So this launcher makes the per-user settings
// folder (settings/UserSettings.h), puts the starting settings file there when there is none,
// and runs the program, which sits beside it, in that folder. The starting file holds the
// smallest preset whose grid covers the primary monitor, so that the first run fills the
// screen (no display: the 1024X768 row), and speed 0.
//
// When the folder cannot be made or the file cannot be written, the reason goes to stderr
// and, since a start from the menu has no terminal to show it, into a notice on the screen
// (when there is a display); the exit code is then 1. Without a display that can be used the
// program is not started: one line says so on stderr, and the exit code is 1.

#include "launcher/PrimaryScreen.h"
#include "settings/Presets.h"
#include "settings/SystemReason.h"
#include "settings/UserSettings.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"
#include "ui/x11/DisplayCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The program's file: `pluie` in the launcher's own folder. Without /proc (in a chroot, say)
// that folder comes from argv[0]; when that is a bare name too, found through PATH, the
// program is looked up in PATH as well: an empty result.
fs::path ProgramPath(const char* argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        self = argv0 != nullptr ? fs::path(argv0) : fs::path();
    }
    if (!self.has_parent_path()) {
        return {};
    }
    return self.parent_path() / "pluie";
}

// Shows `text` in the program's own notice, captioned with the program's title, and waits for
// OK. It runs in a child process: a display that cannot be reached makes Qt end the process,
// and that must not take the launcher with it.
void ShowNotice(int argc, char** argv, const fs::path& program, const std::string& text) {
    if (!pluie::desktop::HasDisplay()) {
        return;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        try {
            ui::qt::QtBackend backend(argc, argv);
            ui::TApplication app(backend, program.empty() ? "pluie" : program.string());
            app.ShowNotice(text, ui::MessageIcon::Stop);
        } catch (const ui::qt::DisplayUnusable&) {
            // The line on stderr has said it all.
        }
        std::fflush(nullptr);
        _exit(0);
    }
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// line: the line on stderr, after the program's name; notice: the same in the notice's words.
int Fail(int argc, char** argv, const fs::path& program, const std::string& line,
         const std::string& notice) {
    std::fprintf(stderr, "pluie-menu: %s\n", line.c_str());
    ShowNotice(argc, argv, program, notice);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path program = ProgramPath(argc > 0 ? argv[0] : nullptr);
    const fs::path folder = pluie::desktop::UserSettingsFolder();
    if (folder.empty()) {
        return Fail(argc, argv, program,
                    "aucun dossier personnel (HOME n'est pas définie et l'utilisateur n'a pas "
                    "d'entrée dans la base des mots de passe) : les réglages n'ont pas de place",
                    "Pas de dossier personnel : les réglages (Ecran.txt) n'ont pas de place.");
    }

    // The screen is asked about only for a first run: that takes a connection to the display.
    const std::string starting = StartingSettingsFor(
        pluie::desktop::HasSettingsEntry(folder) ? std::nullopt
                                                 : pluie::desktop::PrimaryScreenSize(argc, argv));
    const pluie::desktop::PrepareResult prepared =
        pluie::desktop::PrepareUserSettings(folder, starting);
    if (!prepared.Ok) {
        const std::string path = prepared.FailedPath.string();
        return Fail(argc, argv, program,
                    "impossible de préparer le dossier des réglages " + folder.string() + " : " +
                        path + " : " + prepared.Reason,
                    "Impossible de préparer le dossier des réglages " + folder.string() + " :\n" +
                        path + " : " + prepared.Reason);
    }

    if (chdir(folder.c_str()) != 0) {
        const std::string reason = settings::SystemReason(errno);
        return Fail(
            argc, argv, program,
            "impossible d'ouvrir le dossier des réglages " + folder.string() + " : " + reason,
            "Impossible d'ouvrir le dossier des réglages " + folder.string() + " :\n" + reason);
    }
    // The program would end at once without a display it can use: this launcher says so
    // itself, in one line, rather than starting it.
    if (const ui::x11::DisplayCheck display(ui::x11::ChooseDisplay(argc, argv));
        !display.Problem().empty()) {
        std::fprintf(stderr, "pluie-menu: %s\n", display.Problem().c_str());
        return 1;
    }
    char name[] = "pluie";
    char* const arguments[] = {name, nullptr};
    if (program.empty()) {
        execvp(name, arguments);
    } else {
        execv(program.c_str(), arguments);
    }
    const std::string reason = settings::SystemReason(errno);
    const std::string shown = program.empty() ? std::string(name) : program.string();
    return Fail(argc, argv, program, "impossible de lancer " + shown + " : " + reason,
                "Impossible de lancer " + shown + " :\n" + reason);
}
