// A small check of the Wayland backend against a real compositor: lists the outputs (one line
// each: "output ID WIDTHxHEIGHT scale S"), covers each one with a form painted as a
// checkerboard of 17 x 17-pixel squares (the colours of each output its own; "size WxH" its
// client size, again when it changes), prints "shown", then what happens: the input it gets
// ("key", "button X Y" for a button or a touch, "wheel N", "pointer X Y"), a surface gone
// ("gone"), and what an output watch of its own reads when its descriptor is readable
// (looked at every 100 ms): "added ID WIDTHxHEIGHT scale S", "removed ID". A key, a button or
// a touch ends it with exit code 0 (after "period N", the first surface's frame period in
// microseconds); every surface gone ends it with 3, the compositor gone with 1 and its line, a
// compositor that cannot be used (no layer surfaces) with 2 and its line, another error with 4.
//
//   ui_wayland_probe [--missing-output]
//
// --missing-output: covers one output that the compositor does not have (a global name no
// output has), as a saver's run whose output went away before its window came.

#include "ui/wayland/OutputWatch.h"
#include "ui/wayland/WaylandBackend.h"

#include "ui/Exceptions.h"
#include "ui/Forms.h"
#include "ui/Timer.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSquare = 17;

// Two colours per output, told apart from black and from another output's.
constexpr ui::TPixel kColours[][2] = {
    {ui::Rgb(0x20, 0xC0, 0x40), ui::Rgb(0x10, 0x60, 0x20)},
    {ui::Rgb(0x40, 0x60, 0xE0), ui::Rgb(0x20, 0x30, 0x70)},
    {ui::Rgb(0xE0, 0x80, 0x20), ui::Rgb(0x70, 0x40, 0x10)},
};

// A plain form that the application owns (it pushes the pixels of the forms it owns).
class ProbeForm : public ui::TForm {
public:
    explicit ProbeForm(ui::TApplication& app) : TForm(app, "Probe") {}
};

void Paint(ui::TForm& form, std::size_t index) {
    const ui::TPixel* colours = kColours[index % std::size(kColours)];
    const ui::TBitmap& s = form.Surface();
    for (int y = 0; y < s.Height(); y += kSquare) {
        for (int x = 0; x < s.Width(); x += kSquare) {
            const bool odd = ((x / kSquare) + (y / kSquare)) % 2 != 0;
            form.Canvas().FillRect(ui::TRect{x, y, x + kSquare, y + kSquare}, colours[odd]);
        }
    }
}

void PrintMonitor(const char* what, const ui::Monitor& m) {
    std::printf("%s %u %dx%d scale %d\n", what, m.Id, m.Area.Width(), m.Area.Height(), m.Scale);
}

ui::TForm* first = nullptr;

void End(ui::TApplication& app) {
    if (first != nullptr && first->Native() != nullptr) {
        const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
            first->Native()->FramePeriod());
        std::printf("period %lld\n", static_cast<long long>(period.count()));
    }
    app.Terminate();
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        ui::wayland::WaylandBackend backend;
        std::vector<ui::Monitor> monitors = backend.Monitors();
        for (const ui::Monitor& m : monitors) {
            PrintMonitor("output", m);
        }
        if (argc > 1 && std::string(argv[1]) == "--missing-output") {
            monitors = {ui::Monitor{ui::TRect{0, 0, 1280, 720}, 1, true, 0xFFFFFF}};
        }
        ui::wayland::OutputWatch watch;
        ui::TApplication app(backend, argv[0]);
        std::vector<ProbeForm*> forms;
        ui::TTimer look(app, "Look");
        look.SetInterval(100);
        look.SetOnTimer([&](ui::TObject*) {
            // Read only when the compositor has sent something, as a supervisor that waits on
            // the descriptor does.
            pollfd readable{watch.Descriptor(), POLLIN, 0};
            if (poll(&readable, 1, 0) <= 0) {
                return;
            }
            const ui::wayland::OutputWatch::Change change = watch.Read();
            for (const ui::Monitor& m : change.Added) {
                PrintMonitor("added", m);
            }
            for (std::uint32_t name : change.Gone) {
                std::printf("removed %u\n", name);
            }
            // A surface given a new size (its output's scale or mode changed) is painted anew
            // at that size, as the saver's rain follows its window.
            for (std::size_t i = 0; i < forms.size(); ++i) {
                ui::TForm& form = *forms[i];
                if (form.Native() == nullptr || form.Native()->ClientSize() ==
                                                    ui::TSize{form.Surface().Width(),
                                                              form.Surface().Height()}) {
                    continue;
                }
                form.FollowClientSize();
                std::printf("size %dx%d\n", form.Surface().Width(), form.Surface().Height());
                Paint(form, i);
            }
        });
        look.SetEnabled(true);
        int code = 0;
        std::size_t gone = 0;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            ProbeForm* form = app.NewForm<ProbeForm>();
            form->Placement = ui::WindowPlace::Covering(monitors[i], i == 0);
            form->Color = ui::Rgb(0, 0, 0);
            form->OnKeyDown = [&](ui::TObject*, std::uint16_t&, ui::TShiftState) {
                std::printf("key\n");
                End(app);
            };
            form->OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int x,
                                    int y) {
                std::printf("button %d %d\n", x, y);
                End(app);
            };
            form->OnMouseMove = [](ui::TObject*, ui::TShiftState, int x, int y) {
                std::printf("pointer %d %d\n", x, y);
            };
            form->OnMouseWheel = [](ui::TObject*, int notches) {
                std::printf("wheel %d\n", notches);
            };
            form->OnWindowGone = [&, n = monitors.size()](ui::TObject*) {
                std::printf("gone\n");
                if (++gone == n) {
                    code = 3;
                    app.Terminate();
                }
            };
            form->Show();
            std::printf("size %dx%d\n", form->Surface().Width(), form->Surface().Height());
            Paint(*form, i);
            if (first == nullptr) {
                first = form;
            }
            forms.push_back(form);
        }
        std::printf("shown\n");
        app.Run();
        return code;
    } catch (const ui::wayland::Unavailable& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const ui::BackendFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const ui::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
}
