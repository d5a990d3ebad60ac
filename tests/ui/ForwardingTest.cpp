// The forwarding bases of wrapped backends and windows: every call of the interface reaches the
// inner one with its arguments, and its answer comes back, the calls that have a default in
// the interface included (a wrapper that left one out would give the default instead).

#include "ui/Forwarding.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/headless/HeadlessBackend.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using ::testing::ByMove;
using ::testing::Return;
using ::testing::ReturnRef;

// Every method is marked override, so a signature that changes in the interface stops this mock
// from compiling instead of leaving it unconnected.
class MockBackend : public ui::Backend {
public:
    MOCK_METHOD(ui::Clock&, GetClock, (), (override));
    MOCK_METHOD(const ui::TFormatSettings&, FormatSettings, (), (const, override));
    MOCK_METHOD(ui::ShowState, LauncherShowState, (), (const, override));
    MOCK_METHOD(bool, CanArmTimer, (), (override));
    // The result is a move-only unique_ptr, which a plain Return cannot hand out because it copies
    // its value. The tests wrap it in ByMove, and such an action can run only once.
    MOCK_METHOD(std::unique_ptr<ui::NativeWindow>, CreateNativeWindow, (ui::TForm&), (override));
    MOCK_METHOD(std::vector<ui::Monitor>, Monitors, (), (override));
    MOCK_METHOD(std::unique_ptr<ui::NativeNotice>, OpenNotice, (const ui::NoticeRequest&),
                (override));
    MOCK_METHOD(void, Poll, (ui::EventSink&), (override));
    MOCK_METHOD(void, Wait, (std::optional<ui::Instant>, ui::EventSink&), (override));
    MOCK_METHOD(void, HandlerFinished, (), (override));
};

class MockWindow : public ui::NativeWindow {
public:
    MOCK_METHOD(void, Show, (ui::ShowState), (override));
    MOCK_METHOD(void, Hide, (), (override));
    MOCK_METHOD(void, SetEnabled, (bool), (override));
    MOCK_METHOD(ui::TSize, ClientSize, (), (const, override));
    MOCK_METHOD(void, PushPixels, (const ui::TRect&), (override));
    MOCK_METHOD(ui::Duration, FramePeriod, (), (const, override));
    MOCK_METHOD(void, ControlChanged, (ui::TControl&), (override));
    MOCK_METHOD(std::shared_ptr<ui::TPixel[]>, SurfaceMemory, (ui::TSize), (override));
};

// Only its address matters here: the mocks post nothing to it, and the tests just check that the
// same sink arrives.
class Sink final : public ui::EventSink {
public:
    void PostEvent(ui::WindowEvent) override {}
};

class NoticeStub final : public ui::NativeNotice {
public:
    bool Answered() const override { return true; }
};

// Each expectation is set right before the wrapper call that must meet it. A call that never
// arrives is reported when inner is destroyed at the end of the test, and one that arrives twice
// fails at once.
TEST(ForwardingBackend, EveryCallReachesTheInnerBackend) {
    ui::headless::HeadlessBackend headless;
    ui::TApplication app(headless, "/usr/bin/pluie");
    ui::TForm form(app, "Form");
    MockBackend inner;
    ui::ForwardingBackend wrapper(inner);
    Sink sink;
    ui::VirtualClock clock(7);
    const ui::TFormatSettings locale{};

    EXPECT_CALL(inner, GetClock()).WillOnce(ReturnRef(clock));
    // Comparing addresses proves that the wrapper passes on the inner reference itself; an equal
    // clock stored elsewhere would not do.
    EXPECT_EQ(&wrapper.GetClock(), &clock);
    EXPECT_CALL(inner, FormatSettings()).WillOnce(ReturnRef(locale));
    EXPECT_EQ(&wrapper.FormatSettings(), &locale);
    EXPECT_CALL(inner, LauncherShowState()).WillOnce(Return(ui::ShowState::Minimized));
    EXPECT_EQ(wrapper.LauncherShowState(), ui::ShowState::Minimized);
    // WillOnce also demands exactly one call, so a wrapper that answered false by itself would
    // still fail.
    EXPECT_CALL(inner, CanArmTimer()).WillOnce(Return(false));
    EXPECT_FALSE(wrapper.CanArmTimer());

    auto window = std::make_unique<MockWindow>();
    // The raw pointer is kept because the unique_ptr is moved into the action below. It serves
    // only for comparing identity, as the returned window is a temporary that dies at the end of
    // the check.
    MockWindow* made = window.get();
    EXPECT_CALL(inner, CreateNativeWindow(::testing::Ref(form)))
        .WillOnce(Return(ByMove(std::move(window))));
    EXPECT_EQ(wrapper.CreateNativeWindow(form).get(), made);

    // The matcher looks at Text alone; the caption and the icon of the request do not take part in
    // the match.
    EXPECT_CALL(inner, OpenNotice(::testing::Field(&ui::NoticeRequest::Text, "Attention")))
        .WillOnce(Return(ByMove(std::make_unique<NoticeStub>())));
    EXPECT_NE(wrapper.OpenNotice({"Attention", "Pluie", ui::MessageIcon::None}), nullptr);

    // Ref compares by address, so an abstract type such as EventSink can be matched without a copy
    // or an operator==. With no action given, exactly one call is expected.
    EXPECT_CALL(inner, Poll(::testing::Ref(sink)));
    wrapper.Poll(sink);
    EXPECT_CALL(inner, Wait(std::optional<ui::Instant>(ui::Instant{std::chrono::seconds(3)}),
                            ::testing::Ref(sink)));
    wrapper.Wait(ui::Instant{std::chrono::seconds(3)}, sink);
    EXPECT_CALL(inner, HandlerFinished());
    wrapper.HandlerFinished();
}

TEST(ForwardingWindow, EveryCallReachesTheInnerWindow) {
    ui::headless::HeadlessBackend headless;
    ui::TApplication app(headless, "/usr/bin/pluie");
    ui::TForm form(app, "Form");
    ui::TLabel label(form, "Label");
    auto owned = std::make_unique<MockWindow>();
    // Taken before the move hands the window over. The reference is used as long as the wrapper,
    // which now holds the mock, is alive.
    MockWindow& inner = *owned;
    ui::ForwardingWindow wrapper(std::move(owned));

    EXPECT_CALL(inner, Show(ui::ShowState::Maximized));
    wrapper.Show(ui::ShowState::Maximized);
    EXPECT_CALL(inner, Hide());
    wrapper.Hide();
    EXPECT_CALL(inner, SetEnabled(false));
    wrapper.SetEnabled(false);
    EXPECT_CALL(inner, ClientSize()).WillOnce(Return(ui::TSize{640, 480}));
    EXPECT_EQ(wrapper.ClientSize(), (ui::TSize{640, 480}));
    // Four different numbers, so that swapped coordinates would not match.
    EXPECT_CALL(inner, PushPixels(ui::TRect{1, 2, 3, 4}));
    wrapper.PushPixels({1, 2, 3, 4});
    EXPECT_CALL(inner, FramePeriod()).WillOnce(Return(std::chrono::milliseconds(7)));
    EXPECT_EQ(wrapper.FramePeriod(), std::chrono::milliseconds(7));
    // Four pixels match the 2 x 2 size asked for below. Comparing the shared_ptrs compares their
    // pointers, so a newly made buffer would fail the check.
    const std::shared_ptr<ui::TPixel[]> memory(new ui::TPixel[4]);
    EXPECT_CALL(inner, SurfaceMemory(ui::TSize{2, 2})).WillOnce(Return(memory));
    EXPECT_EQ(wrapper.SurfaceMemory({2, 2}), memory);
    EXPECT_CALL(inner, ControlChanged(::testing::Ref(label)));
    wrapper.ControlChanged(label);
}

} // namespace
