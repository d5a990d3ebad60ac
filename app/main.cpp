// The program's entry on the real desktop: the Qt backend, the application object named
// after the running executable, then the run.

#include "app/Program.h"
#include "assets/Assets.h"
#include "ui/Forms.h"
#include "ui/qt/QtBackend.h"

#include <filesystem>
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
    ui::qt::QtBackend backend(argc, argv);
    backend.SetApplicationIcon(assets::AppIcon());
    ui::TApplication app(backend, ExecutablePath(argc > 0 ? argv[0] : nullptr));
    return pluie::RunProgram(app);
}
