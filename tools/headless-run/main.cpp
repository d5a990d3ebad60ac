// Runs the whole program once on the headless backend, in virtual time, in the current
// directory: the dialog is answered with its close button after a second (with the preset
// given), the rain runs for the given virtual time, then a key press ends it. For memory
// checkers and quick looks; not part of the program.
//
//   pluie-headless-run [--preset N] [--rain-seconds S] [--screen WxH]

#include "app/Program.h"
#include "rain/Unit1.h"
#include "settings/Unit2.h"
#include "ui/headless/HeadlessBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int preset = 1;
    int rainSeconds = 5;
    int width = 1280, height = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--preset") {
            preset = std::atoi(value);
        } else if (flag == "--rain-seconds") {
            rainSeconds = std::atoi(value);
        } else if (flag == "--screen") {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "bad --screen %s\n", value);
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    using namespace std::chrono_literals;
    ui::headless::HeadlessBackend backend({width, height});
    backend.HandlerCost = 1ms;
    backend.At(1s, [&] {
        if (Form2 != nullptr) {
            backend.ClickControl(Form2->RadioGroup1, preset);
            backend.ClickControl(Form2->SpeedButton2);
        }
    });
    backend.At(1s + std::chrono::seconds(rainSeconds), [&] {
        if (Form1 != nullptr) {
            backend.Key(*Form1, 'Q');
        }
    });
    int code = 0;
    try {
        ui::TApplication app(backend, argv[0]);
        code = pluie::RunProgram(app);
    } catch (const ui::BackendFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    for (const auto& n : backend.Notices) {
        std::printf("notice: %s\n", n.Text.c_str());
    }
    std::printf("exit code %d, %zu notices, virtual time %lld ms\n", code, backend.Notices.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(backend.Virtual().Now())
                        .count()));
    return code;
}
