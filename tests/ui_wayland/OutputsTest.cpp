// The output list of the Wayland backend: what an output says holds at its done, the order and
// the primary one as outputs come and go, the changes a supervisor reads, and the device area
// of a turned output.

#include "ui/wayland/Outputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui::wayland {
namespace {

void Announce(OutputList& list, std::uint32_t name, int width, int height, int scale, int x = 0) {
    list.Add(name);
    OutputProperties* p = list.Next(name);
    ASSERT_NE(p, nullptr);
    p->X = x;
    p->ModeWidth = width;
    p->ModeHeight = height;
    p->Scale = scale;
}

TEST(OutputList, WhatAnOutputSaysHoldsFromItsDoneOn) {
    OutputList list;
    Announce(list, 7, 2560, 1440, 2);
    EXPECT_TRUE(list.Monitors().empty()) << "an output counts only from its first done";
    EXPECT_TRUE(list.Done(7));
    EXPECT_EQ(list.Monitors(),
              (std::vector<Monitor>{Monitor{TRect{0, 0, 2560, 1440}, 2, true, 7}}));

    // A new scale and mode are sent, then their done: the list has the old ones until then.
    list.Next(7)->Scale = 1;
    list.Next(7)->ModeWidth = 1920;
    list.Next(7)->ModeHeight = 1080;
    EXPECT_EQ(list.Monitors().front().Scale, 2);
    EXPECT_FALSE(list.Done(7)) << "only the first done makes the output count";
    EXPECT_EQ(list.Monitors(),
              (std::vector<Monitor>{Monitor{TRect{0, 0, 1920, 1080}, 1, true, 7}}));
}

TEST(OutputList, OutputsKeepTheirOrderAndTheFirstIsPrimaryAsTheyComeAndGo) {
    OutputList list;
    Announce(list, 30, 1280, 720, 1, 0);
    Announce(list, 31, 1280, 720, 2, 1280);
    list.Done(31); // the second one's done first: the announcement's order holds
    list.Done(30);
    std::vector<Monitor> monitors = list.Monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].Id, 30u);
    EXPECT_TRUE(monitors[0].Primary);
    EXPECT_EQ(monitors[1].Id, 31u);
    EXPECT_FALSE(monitors[1].Primary);
    EXPECT_EQ(monitors[1].Area, (TRect{1280, 0, 2560, 720}));
    EXPECT_EQ(list.MonitorOf(31)->Scale, 2);

    EXPECT_TRUE(list.Remove(30));
    monitors = list.Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].Id, 31u);
    EXPECT_TRUE(monitors[0].Primary) << "the one left is the primary one";
    EXPECT_FALSE(list.MonitorOf(30).has_value());
    EXPECT_FALSE(list.Remove(30)) << "gone already";

    Announce(list, 32, 800, 600, 1);
    EXPECT_FALSE(list.Remove(32)) << "removed before its done: it never counted";
    EXPECT_EQ(list.Next(32), nullptr);
}

// What a supervisor reads between two looks at the list.
TEST(OutputList, ChangesBetweenTwoLooks) {
    struct Step {
        const char* what;
        std::vector<std::uint32_t> added, gone;
    };
    OutputList list;
    Announce(list, 1, 1280, 720, 1);
    list.Done(1);
    Announce(list, 2, 1280, 720, 1);
    list.Done(2);
    const Step first{"two outputs counted", {1, 2}, {}};
    EXPECT_EQ(list.TakeAdded(), first.added) << first.what;
    EXPECT_EQ(list.TakeGone(), first.gone) << first.what;

    // One more comes and goes before the next look, one that counted goes, one announced
    // has no done yet, and a known one sends a new done.
    Announce(list, 3, 640, 480, 1);
    list.Done(3);
    list.Remove(3);
    list.Remove(1);
    Announce(list, 4, 640, 480, 1);
    list.Done(2);
    const Step second{"the one that came and went is neither", {}, {1}};
    EXPECT_EQ(list.TakeAdded(), second.added) << second.what;
    EXPECT_EQ(list.TakeGone(), second.gone) << second.what;

    list.Done(4);
    EXPECT_EQ(list.TakeAdded(), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(list.TakeGone().empty());
}

TEST(OutputList, DeviceAreaOfATurnedOutput) {
    struct Case {
        int transform;
        TRect area;
    };
    // wl_output's transforms: 0 normal, 1 90, 2 180, 3 270, 4 flipped, 5-7 flipped and turned.
    const Case cases[] = {
        {0, {100, 50, 1100, 650}}, {1, {100, 50, 700, 1050}}, {2, {100, 50, 1100, 650}},
        {3, {100, 50, 700, 1050}}, {4, {100, 50, 1100, 650}}, {5, {100, 50, 700, 1050}},
        {6, {100, 50, 1100, 650}}, {7, {100, 50, 700, 1050}},
    };
    for (const Case& c : cases) {
        OutputProperties p;
        p.X = 100;
        p.Y = 50;
        p.ModeWidth = 1000;
        p.ModeHeight = 600;
        p.Transform = c.transform;
        EXPECT_EQ(DeviceArea(p), c.area) << "transform " << c.transform;
    }
}

} // namespace
} // namespace ui::wayland
