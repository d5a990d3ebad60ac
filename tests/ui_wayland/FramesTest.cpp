// A layer surface's drawing without a compositor: the form's pixels on the device at a scale,
// the buffers' turns and what each lacks, and the refresh from frame callbacks.

#include "ui/wayland/Frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui::wayland {
namespace {

// Each test builds its own pixels, ring or meter and feeds it by hand, so none depends on another.
// The first compares every device pixel with its form pixel, outside the changed area too. The
// second runs one ring through a fixed series of changes, takes and releases, where each
// expectation rests on the calls before it. The third replays callback times, with a new meter for
// each case.
TEST(WaylandFrames, EachFormPixelIsASquareOfTheScaleOnTheDevice) {
    // A 4 x 3 form of distinct pixels; its area {1, 1, 3, 3} is magnified into a device
    // buffer whose other pixels must stay as they were.
    const int fw = 4, fh = 3;
    std::vector<TPixel> form(fw * fh);
    for (int i = 0; i < fw * fh; ++i) {
        // The top byte 0xFF keeps every form pixel different from the untouched value, so a stray
        // write cannot pass unseen.
        form[static_cast<std::size_t>(i)] = 0xFF000000u + static_cast<TPixel>(i + 1);
    }
    const TRect area{1, 1, 3, 3};
    for (int scale : {1, 2, 3}) {
        const int dw = fw * scale, dh = fh * scale;
        const TPixel untouched = 0x12345678u;
        std::vector<TPixel> device(static_cast<std::size_t>(dw * dh), untouched);
        Magnify(form.data(), fw, device.data(), dw, area, scale);
        const TRect onDevice = DeviceRect(area, scale);
        EXPECT_EQ(onDevice, (TRect{scale, scale, 3 * scale, 3 * scale}));
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x) {
                const bool inside = x >= onDevice.Left && x < onDevice.Right &&
                                    y >= onDevice.Top && y < onDevice.Bottom;
                // Integer division leads a device pixel back to its form pixel: at scale 3, device
                // (5, 4) comes from form (1, 1), index 5, value 0xFF000006.
                const TPixel expected =
                    inside ? form[static_cast<std::size_t>((y / scale) * fw + x / scale)]
                           : untouched;
                ASSERT_EQ(device[static_cast<std::size_t>(y * dw + x)], expected)
                    << "scale " << scale << " at " << x << "," << y;
            }
        }
    }
}

TEST(WaylandFrames, ABufferIsTakenOnlyFreeAndGetsWhatChangedSinceItsLastTurn) {
    BufferRing ring;
    const TRect a{0, 0, 10, 10}, b{50, 50, 60, 60}, c{20, 0, 30, 5};
    ring.Changed(a);
    ASSERT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.Take(0), a);
    // A change also counts for a buffer that is held: the first one's debt grows here, and its
    // next take returns it.
    ring.Changed(b);
    ASSERT_EQ(ring.Free(), 1) << "the first is held by the compositor";
    EXPECT_EQ(ring.Take(1), Union(a, b)) << "the second lacks both changes";
    EXPECT_EQ(ring.Free(), -1) << "both held: the frame waits for a release";
    ring.Changed(c);
    ring.Released(0);
    ASSERT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.Take(0), Union(b, c)) << "the first lacks what came after its turn";
    // The order of these releases decides the next turn: buffer 1 comes back first, so it goes
    // before buffer 0 despite its higher index.
    ring.Released(1);
    ring.Released(0);
    EXPECT_EQ(ring.Free(), 1) << "both free: the one that waited longest";
    EXPECT_EQ(ring.Take(1), c);
    EXPECT_EQ(ring.Take(0), TRect{}) << "nothing changed since its turn";
}

TEST(WaylandFrames, TheRefreshFromFrameCallbacks) {
    using std::chrono::microseconds;
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, bool>> dones; // time in ms, back to back
        Duration period;
    };
    const Duration fallback = std::chrono::milliseconds(20);
    // Only intervals between back-to-back callbacks count. Six of them over 100 ms give 16666 us;
    // with the 33 ms gap dropped, 67 / 4 gives 16750. Across the wrap, unsigned subtraction still
    // yields 16 ms.
    const Case cases[] = {
        {"none yet: the fallback", {}, fallback},
        {"one callback measures nothing", {{1000, true}}, fallback},
        {"60 Hz in whole milliseconds",
         {{0, false}, {16, true}, {33, true}, {50, true}, {66, true}, {83, true}, {100, true}},
         microseconds(16666)},
        {"a skipped refresh does not count: the mean of 16, 17, 17, 17",
         {{0, false}, {16, true}, {33, true}, {66, true}, {83, true}, {100, true}},
         microseconds(16750)},
        {"a frame committed later says nothing of the display",
         {{0, false}, {7, true}, {507, false}, {514, true}, {521, true}},
         microseconds(7000)},
        {"the clock wraps",
         {{0xFFFFFFF0u, false}, {0x00000000u, true}, {0x00000010u, true}},
         microseconds(16000)},
    };
    for (const Case& c : cases) {
        FramePeriodMeter meter;
        for (const auto& [ms, backToBack] : c.dones) {
            meter.Done(ms, backToBack);
        }
        // Both sides are cut to whole microseconds, so the fraction of a mean such as 16666.67
        // does not matter.
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(meter.Period(fallback)),
                  std::chrono::duration_cast<microseconds>(c.period))
            << c.what;
    }
    // The rate is in millihertz: 60000 gives 16,666,666 ns, rounded down. A rate of zero has no
    // period, hence the fallback.
    EXPECT_EQ(PeriodOfRefresh(60000), Duration(16'666'666));
    EXPECT_EQ(PeriodOfRefresh(0, fallback), fallback);
}

} // namespace
} // namespace ui::wayland
