// The program's entry on the real desktop: the Qt backend, the application object named
// after the running executable, then the run. A display that cannot be used ends the program
// before any window, with one line on stderr and exit code 1.

#include "app/Program.h"
#include "assets/Assets.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

// The program file as it runs: the title is derived from its name.
std::string ExecutablePath(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !self.empty()) {
        return self.string();
    }
    return argv0 != nullptr ? argv0 : "pluie";
}

} // namespace

int main(int argc, char** argv) {
    try {
        ui::qt::QtBackend backend(argc, argv);
        backend.SetApplicationIcon(assets::AppIcon());
        ui::TApplication app(backend, ExecutablePath(argc > 0 ? argv[0] : nullptr));
        return pluie::RunProgram(app);
    } catch (const ui::qt::DisplayUnusable& problem) {
        std::cerr << "pluie: " << problem.what() << '\n';
        return 1;
    }
}
