// renderer_bench: the cost of one rain tick against bare cell copies, and the busy-wait's
// scaling with its count.
//
// - tick/CxR: one tick (three passes, SpinCount 0) on a grid of C x R into an in-memory surface
//   of the matching screen size, with the embedded artwork.
// - copies/CxR: the same number of 17 x 17 cells as a tick draws onto the surface
//   (3 x (R + 1), in three random columns), copied with memcpy row by row and clipped the same
//   way; the floor that the tick is measured against.
// - spin/N: one busy-wait of N iterations.

#include "assets/Assets.h"
#include "rain/Renderer.h"
#include "ui/Graphics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

struct Grid {
    std::int32_t Columns;
    std::int32_t Rows;
    int Width;
    int Height;
    std::string Name() const { return std::to_string(Columns) + "x" + std::to_string(Rows); }
};

constexpr std::array<Grid, 2> Grids{{{51, 45, 1024, 768}, {96, 70, 1920, 1200}}};
constexpr int Cell = 17;

// The embedded artwork, wired into three layers like the rain window's.
rain::ArtFiles EmbeddedArt() {
    return {assets::GlyphSet, assets::HeadSprite, assets::BlankCell()};
}

void CellsPerTick(benchmark::State& bench, const Grid& grid) {
    bench.counters["cells"] = 3.0 * (grid.Rows + 1);
}

void Tick(benchmark::State& bench, const Grid& grid) {
    rain::LayerArt art(EmbeddedArt());
    ui::TBitmap surface(grid.Width, grid.Height);
    ui::TCanvas canvas(surface);
    rain::RainState state;
    state.ColumnCount = grid.Columns;
    state.RowCount = grid.Rows;
    rain::Lcg gen(12345);
    for (auto _ : bench) {
        rain::DrawTick(canvas, art.Layers, art.Blank, state, gen);
        benchmark::DoNotOptimize(surface.Pixels().data());
        benchmark::ClobberMemory();
    }
    CellsPerTick(bench, grid);
}

void BareCopies(benchmark::State& bench, const Grid& grid) {
    ui::TBitmap surface(grid.Width, grid.Height);
    std::array<ui::TPixel, Cell * Cell> cell{};
    cell.fill(ui::Rgb(200, 220, 180));
    // Columns picked at random as a tick picks them: how far apart the copies land changes
    // their cost.
    rain::Lcg gen(12345);
    for (auto _ : bench) {
        for (int layer = 0; layer < 3; ++layer) {
            const int x = rain::RandomBelow(gen, grid.Columns) * rain::CellPitchX;
            const int width = std::min(Cell, grid.Width - x);
            for (int r = 0; r <= grid.Rows; ++r) {
                const int top = r * rain::CellPitchY;
                const int bottom = std::min(top + Cell, grid.Height);
                for (int y = top; y < bottom; ++y) {
                    ui::TPixel* to = surface.ScanLine(y) + x;
                    const ui::TPixel* from = cell.data() + (y - top) * Cell;
                    // A constant size lets the compiler inline the copy of a whole row.
                    if (width == Cell) {
                        std::memcpy(to, from, Cell * sizeof(ui::TPixel));
                    } else {
                        std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(ui::TPixel));
                    }
                }
            }
        }
        benchmark::DoNotOptimize(surface.Pixels().data());
        benchmark::ClobberMemory();
    }
    CellsPerTick(bench, grid);
}

void Spin(benchmark::State& bench, std::int32_t count) {
    rain::RainState state;
    state.SpinCount = count;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(rain::SpinWait(state.SpinCount));
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const Grid& grid : Grids) {
        benchmark::RegisterBenchmark(("tick/" + grid.Name()).c_str(), Tick, grid)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("copies/" + grid.Name()).c_str(), BareCopies, grid)
            ->Unit(benchmark::kMicrosecond);
    }
    for (std::int32_t count : {1000000, 2000000}) {
        benchmark::RegisterBenchmark(("spin/" + std::to_string(count)).c_str(), Spin, count)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
