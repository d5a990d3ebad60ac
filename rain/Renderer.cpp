#include "rain/Renderer.h"

namespace rain {

std::int64_t SpinWait(const volatile std::int32_t& spinCount) {
    std::int64_t count = 0;
    while (count < spinCount) {
        ++count;
    }
    return count;
}

void DrawTick(ui::TCanvas& canvas, std::span<const RainLayer, 3> layers, const ui::TPicture& blank,
              RainState& state, Lcg& gen) {
    SpinWaiter wait;
    DrawTick(canvas, layers, blank, state, gen, wait);
}

} // namespace rain
