// rain-floor COLUMNS ROWS: the least a rain tick can cost on the Qt backend. A borderless,
// maximized, black window with a 1 ms timer; each tick draws as many 17 x 17 cells as a tick of
// the program's rain draws on that grid (three columns of ROWS + 1 cells, each column picked at
// random), through the same canvas and the same pushes to the screen, but without the
// renderer's work (no glyph lookups, no head rows, no busy-wait). Ends on a key press or a left
// click and prints the counting backend's line, like pluie-counted.

#include "bench/CountingBackend.h"
#include "rain/Renderer.h"
#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/qt/QtBackend.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The grid, from the command line, and the counter (CreateForm constructs a form with the
// application alone).
std::int32_t GridColumns = 51;
std::int32_t GridRows = 45;
bench::CountingBackend* Counter = nullptr;

class TFloorForm final : public ui::TForm {
public:
    explicit TFloorForm(ui::TApplication& app)
        : ui::TForm(app, "Form1"), Timer1(app, "Timer1"), cell_(17, 17, ui::Rgb(200, 220, 180)),
          generator_(app.GetClock().WallSeconds()) {
        Caption = "Form1";
        BorderStyle = ui::TBorderStyle::bsNone;
        BorderIcons = false;
        WindowState = ui::TWindowState::wsMaximized;
        Color = ui::clBlack;
        ClientWidth = 1024;
        ClientHeight = 747;
        Timer1.SetInterval(1);
        Timer1.SetOnTimer([this](ui::TObject*) { Tick(); });
        OnClick = [this](ui::TObject*) { Close(); };
        OnKeyDown = [this](ui::TObject*, std::uint16_t&, ui::TShiftState) { Close(); };
    }

    ui::TTimer Timer1;

private:
    void Tick() {
        for (int layer = 0; layer < 3; ++layer) {
            const int x = rain::RandomBelow(generator_, GridColumns) * rain::CellPitchX;
            for (std::int32_t row = 0; row <= GridRows; ++row) {
                Canvas().Draw(x, row * rain::CellPitchY, &cell_);
            }
        }
        Counter->TickDone();
    }

    ui::TBitmap cell_;
    rain::Lcg generator_;
};

} // namespace

int main(int argc, char** argv) {
    ui::qt::QtBackend qt(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rain-floor COLUMNS ROWS\n");
        return 2;
    }
    GridColumns = std::atoi(argv[1]);
    GridRows = std::atoi(argv[2]);
    bench::CountingBackend backend(qt);
    Counter = &backend;
    {
        ui::TApplication app(backend, "rain-floor");
        TFloorForm* window = nullptr;
        app.CreateForm(window);
        app.Run();
    }
    backend.Report(stdout);
    return 0;
}
