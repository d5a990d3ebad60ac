// The message loops: ticks after long handlers, input before ticks, a 1 ms timer under modal
// loops and notices, how a modal loop ends (also by an error), what Close does to each kind of
// window, how the main loop shows the main window, and notices that wait for OK after the quit
// request, and a headless run that cannot go on.

#include "UiTestSupport.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace uitest {
namespace {

using ::testing::ElementsAreArray;

// The cases are filled in by position, so the order of the members is part of every entry in the
// list below.
struct LongHandlerCase {
    const char* Name;
    // GoogleTest finds this function by argument-dependent lookup and prints the case by its name
    // in failure messages, instead of dumping its bytes.
    friend void PrintTo(const LongHandlerCase& c, std::ostream* os) { *os << c.Name; }
    unsigned Interval;            // ms
    ui::Duration HandlerCost;     // charged after every handler
    // The clock starts at 0, so no tick ever matches -1.
    long long LongTickAt;         // the tick at this instant runs long (-1: none)
    ui::Duration LongFor;         // how long that tick runs
    long long RunTo;              // ms
    std::vector<long long> Ticks; // expected tick instants
};

class LongHandler : public UiTest, public ::testing::WithParamInterface<LongHandlerCase> {};

// The form notes the instant at which each tick begins. A long tick therefore appears with its
// start time, and the delay shows only in the ticks that follow it.
TEST_P(LongHandler, OneTickFollowsAndMissedIntervalsAreNotMadeUp) {
    const LongHandlerCase& c = GetParam();
    backend.HandlerCost = c.HandlerCost;
    TickForm* form = app.NewForm<TickForm>();
    form->Timer1.SetInterval(c.Interval);
    form->EachTick = [&] {
        if (NowMs() == c.LongTickAt) {
            backend.Virtual().Advance(c.LongFor); // a busy wait
        }
    };
    RunUntil(Ms(c.RunTo));
    EXPECT_THAT(ToMs(form->Ticks), ElementsAreArray(c.Ticks));
}

// With a 1 ms timer the tick at 3 runs 50 ms, to 53: the intervals missed meanwhile give one tick
// at 53, then 54, 55 and 56 follow. With a 10 ms timer the tick at 20 runs to 115, and the next
// ones count from there: 125 and 135, not 120 and 130. A handler cost of 3 ms under a 10 ms
// interval shifts nothing, while 2 ms under 1 ms gives 1, 3, 5, 7, 9. The end of the run is
// exclusive: a run to 10 has its last tick at 9.
INSTANTIATE_TEST_SUITE_P(
    Handlers, LongHandler,
    ::testing::Values(
        LongHandlerCase{"NoCost", 1, 0ms, -1, 0ms, 10, Every(1, 1, 9)},
        LongHandlerCase{"OneMillisecondTimerOneLongTick", 1, 0ms, 3, 50ms, 57,
                        Concat({1, 2, 3}, Every(53, 1, 56))},
        LongHandlerCase{
            "TenMillisecondTimerOneLongTick", 10, 0ms, 20, 95ms, 140, {10, 20, 115, 125, 135}},
        LongHandlerCase{"EveryHandlerLongerThanTheInterval", 1, 2ms, -1, 0ms, 10, Every(1, 2, 9)},
        LongHandlerCase{
            "EveryHandlerShorterThanTheInterval", 10, 3ms, -1, 0ms, 45, {10, 20, 30, 40}}),
    [](const ::testing::TestParamInfo<LongHandlerCase>& param) {
        // The name becomes part of the test's name, so it has to be unique within its list and
        // made of letters, digits and underscores only.
        return std::string(param.param.Name);
    });

using LoopTest = UiTest;

TEST_F(LoopTest, TickIsTakenOnlyWhenNoInputWaits) {
    TickForm* form = nullptr;
    app.CreateForm(form);
    form->Show();
    std::vector<std::string> events;
    form->EachTick = [&] { events.push_back("tick " + std::to_string(NowMs())); };
    form->EachClick = [&] {
        events.push_back("click " + std::to_string(NowMs()));
        // Moving the clock inside the handler makes the timer overdue while the other clicks still
        // wait. Three clicks of 3 ms starting at 5 end at 14, which is where the single late tick
        // falls.
        backend.Virtual().Advance(3ms);
    };
    // All three clicks are queued at one instant, so two are still waiting when the first handler
    // runs.
    backend.At(Ms(5), [&] {
        for (int i = 0; i < 3; ++i) {
            backend.Click(*form);
        }
    });
    RunUntil(Ms(16));
    // The timer is due at 5 ms and again while the clicks run; it waits for all three.
    EXPECT_THAT(events, ElementsAreArray({"tick 1", "tick 2", "tick 3", "tick 4", "click 5",
                                          "click 8", "click 11", "tick 14", "tick 15"}));
}

// ---- A 1 ms timer under nested loops -------------------------------------------------------

struct NestedLoopCase {
    const char* Name;
    friend void PrintTo(const NestedLoopCase& c, std::ostream* os) { *os << c.Name; }
    // Runs a nested loop that lasts 400 ms of virtual time. `dialog` has a 100 ms timer.
    std::function<void(UiTest&, HeadlessBackend&, TickForm& dialog)> Run;
};

// Each case opens its loop in its own way, while the test checks the same thing for all of them:
// the timer of another window keeps its pace.
class NestedLoop : public UiTest, public ::testing::WithParamInterface<NestedLoopCase> {};

// No loop runs before the nested one, so its 400 ms start at 0 and the instants of the ticks can
// be compared directly.
TEST_P(NestedLoop, OneMillisecondTimerTicksEveryMillisecond) {
    TickForm* rain = nullptr;
    app.CreateForm(rain);
    TickForm* dialog = app.NewForm<TickForm>();
    dialog->Caption = "Dialog";
    dialog->Timer1.SetInterval(100);
    // Set before the case runs, so that a case can still choose a shorter delay for itself.
    backend.NoticeAnswerDelay = 400ms;

    GetParam().Run(*this, backend, *dialog);

    EXPECT_EQ(NowMs(), 400);
    // A tick at every millisecond of the loop, each one once; the last may lose to the end.
    ASSERT_GE(rain->Ticks.size(), 399u);
    ASSERT_LE(rain->Ticks.size(), 400u);
    for (std::size_t i = 0; i < rain->Ticks.size(); ++i) {
        // Entry i must hold i + 1 ms. A lost or doubled tick shifts all entries after it, so the
        // first mismatch shows where the timer went wrong, and the assertion stops there.
        ASSERT_EQ(rain->Ticks[i], Ms(static_cast<long long>(i) + 1)) << "tick " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, NestedLoop,
    ::testing::Values(NestedLoopCase{"ModalDialog",
                                     [](UiTest&, HeadlessBackend&, TickForm& dialog) {
                                         // The dialog's first tick is also its last: it comes at
                                         // 400 ms and closes the dialog.
                                         dialog.Timer1.SetInterval(400);
                                         dialog.EachTick = [&dialog] { dialog.Close(); };
                                         EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
                                     }},
                      NestedLoopCase{"Notice",
                                     [](UiTest&, HeadlessBackend& backend, TickForm&) {
                                         ui::ShowMessage("Attention");
                                         EXPECT_EQ(backend.Notices.size(), 1u);
                                     }},
                      NestedLoopCase{"NoticeInsideAModalDialog",
                                     [](UiTest&, HeadlessBackend& backend, TickForm& dialog) {
                                         // The dialog's tick opens the notice at 100 ms and the
                                         // answer comes 300 ms later, so this case ends at 400 ms
                                         // like the others.
                                         backend.NoticeAnswerDelay = 300ms;
                                         dialog.EachTick = [&dialog] {
                                             // Timers go on under a notice. Left enabled, this one
                                             // would tick again at 200 ms and open a second notice
                                             // inside the first.
                                             dialog.Timer1.SetEnabled(false);
                                             ui::ShowMessage("Attention");
                                             dialog.Close();
                                         };
                                         EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
                                         EXPECT_EQ(dialog.Ticks.size(), 1u);
                                     }}),
    [](const ::testing::TestParamInfo<NestedLoopCase>& param) {
        return std::string(param.param.Name);
    });

// ---- How a modal loop ends -----------------------------------------------------------------

struct ModalEndCase {
    const char* Name;
    friend void PrintTo(const ModalEndCase& c, std::ostream* os) { *os << c.Name; }
    // Before ShowModal; `dialog` has a 100 ms timer that does nothing unless told.
    std::function<void(ui::TApplication&, HeadlessBackend&, TickForm& dialog)> Arrange;
    ui::TModalResult Result;
    bool Terminated;
    // An upper bound on the clock when ShowModal returns, well before the 1000 ms at which the
    // test gives up on the loop.
    long long EndsBy; // ms
};

class ModalEnd : public UiTest, public ::testing::WithParamInterface<ModalEndCase> {};

// The main window is shown before the dialog, so there is a window for the modal loop to disable
// and enable again.
TEST_P(ModalEnd, ResultAndQuitRequest) {
    const ModalEndCase& c = GetParam();
    TickForm* main = nullptr;
    app.CreateForm(main);
    main->Show();
    TickForm* dialog = app.NewForm<TickForm>();
    dialog->Caption = "Dialog";
    dialog->Timer1.SetInterval(100);
    c.Arrange(app, backend, *dialog);
    // A way out for a loop that fails to end: it records the failure and sets a result, which
    // makes ShowModal return instead of running on. In a passing case the loop is over long before
    // and this step is never reached.
    backend.At(Ms(1000), [dialog] {
        ADD_FAILURE() << "the modal loop did not end";
        dialog->ModalResult = -1;
    });

    EXPECT_EQ(dialog->ShowModal(), c.Result);
    EXPECT_EQ(app.Terminated(), c.Terminated);
    EXPECT_LE(NowMs(), c.EndsBy);
    // Shown for the length of the loop, then hidden; the other windows are usable again.
    EXPECT_FALSE(dialog->Visible());
    EXPECT_TRUE(main->Enabled());
    // The form's own flag and the state of its window in the backend are checked separately,
    // because either could be left behind without the other.
    EXPECT_TRUE(backend.Find(*main)->Enabled);
    EXPECT_EQ(backend.Find(*dialog)->Shows, 1);
    EXPECT_FALSE(backend.Find(*dialog)->Visible);
}

// Every way of quitting or closing gives mrCancel, and the Terminated column tells them apart:
// closing a dialog ends only its own loop, while a quit request ends the loop and stays in force
// for the application.
INSTANTIATE_TEST_SUITE_P(
    Endings, ModalEnd,
    ::testing::Values(
        ModalEndCase{"QuitRequestedBeforehand",
                     [](ui::TApplication& app, HeadlessBackend&, TickForm&) { app.Terminate(); },
                     ui::mrCancel, true, 0},
        ModalEndCase{"QuitAlreadyTaken",
                     [](ui::TApplication& app, HeadlessBackend&, TickForm&) {
                         // Terminate only posts the request; it takes a handled message to make
                         // Terminated true. Without the next call this case would be the same as
                         // the one before it.
                         app.Terminate();
                         app.HandleMessage();
                         // A failed assertion leaves only this lambda, not the test that called
                         // it.
                         ASSERT_TRUE(app.Terminated());
                     },
                     // One message is handled (here: the wait for the next 1 ms tick).
                     ui::mrCancel, true, 1},
        ModalEndCase{"QuitRequestedByAHandler",
                     [](ui::TApplication& app, HeadlessBackend&, TickForm& dialog) {
                         // The handler outlives this function. That works because capturing a
                         // reference parameter by reference refers to the object itself, not to
                         // the parameter.
                         dialog.EachTick = [&app] { app.Terminate(); };
                     },
                     ui::mrCancel, true, 100},
        ModalEndCase{"ClosedByAHandler",
                     [](ui::TApplication&, HeadlessBackend&, TickForm& dialog) {
                         dialog.EachTick = [&dialog] { dialog.Close(); };
                     },
                     ui::mrCancel, false, 100},
        ModalEndCase{"CloseRequestFromTheSystem",
                     [](ui::TApplication&, HeadlessBackend& backend, TickForm& dialog) {
                         // The request comes at 50 ms, before the dialog's first tick at 100 ms,
                         // so only the request can have ended the loop in time.
                         backend.At(Ms(50), [&backend, &dialog] { backend.CloseRequest(dialog); });
                     },
                     ui::mrCancel, false, 50},
        ModalEndCase{"ResultSetByAHandler",
                     [](ui::TApplication&, HeadlessBackend&, TickForm& dialog) {
                         // The one case with a result other than mrCancel, which shows that
                         // ShowModal returns the value the handler has set.
                         dialog.EachTick = [&dialog] { dialog.ModalResult = ui::mrOk; };
                     },
                     ui::mrOk, false, 100}),
    [](const ::testing::TestParamInfo<ModalEndCase>& param) {
        return std::string(param.param.Name);
    });

// Two things are checked: Terminate does not cut off the handler that calls it, and once the
// request is taken the modal loop gives out no further tick.
TEST_F(LoopTest, HandlerThatRequestsTheEndRunsToItsEndBeforeTheModalLoopStops) {
    TickForm* main = nullptr;
    app.CreateForm(main);
    TickForm* dialog = app.NewForm<TickForm>();
    dialog->Timer1.SetInterval(100);
    std::vector<std::string> steps;
    dialog->EachTick = [&] {
        app.Terminate();
        // Still false here, because the request waits in the queue until the loop takes it after
        // this handler.
        EXPECT_FALSE(app.Terminated());
        steps.push_back("after Terminate");
    };
    // The main window's 1 ms timer serves as a probe: a loop that ran on after taking the quit
    // would soon add a second step and fail the comparison below.
    main->EachTick = [&] {
        if (app.Terminated()) {
            steps.push_back("tick after the quit was taken");
        }
    };
    EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
    EXPECT_THAT(steps, ElementsAreArray({"after Terminate"}));
    EXPECT_EQ(dialog->Ticks.size(), 1u);
}

// The windows are enabled again while the exception passes through ShowModal. At that moment one
// of the windows that existed when the dialog opened is already freed, so the clean-up has to do
// without it.
TEST_F(LoopTest, ErrorLeavingAModalLoopHidesItAndEnablesTheWindowsThatRemain) {
    TickForm* main = nullptr;
    app.CreateForm(main);
    main->Show();
    TickForm* other = app.NewForm<TickForm>();
    TickForm* dialog = app.NewForm<TickForm>();
    // Another window goes while the dialog is up; then the backend fails.
    backend.At(Ms(10), [&] { app.FreeForm(other); });
    // It comes after the window was freed at 10 ms; the other order would not test the clean-up
    // with a missing window.
    backend.At(Ms(20), [] { throw std::runtime_error("backend failure"); });
    EXPECT_THROW(dialog->ShowModal(), std::runtime_error);
    EXPECT_FALSE(dialog->Modal());
    EXPECT_FALSE(dialog->Visible());
    // If the clean-up were skipped, the main window would stay disabled with no dialog left to end
    // that state.
    EXPECT_TRUE(main->Enabled());
}

// ---- Close on each kind of window ----------------------------------------------------------

struct CloseCase {
    const char* Name;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Name; }
    bool CloseMain;  // else the second window
    bool ShowSecond; // the second window is shown before Close
    // Holds after exactly one handled message, since Close itself does not yet end anything.
    bool Terminates; // after the next loop step
};

class CloseWindow : public UiTest, public ::testing::WithParamInterface<CloseCase> {};

// Close on the main window posts a quit request and leaves the window visible; Close on another
// window just hides it. The timers run on in both cases.
TEST_P(CloseWindow, OnlyTheMainWindowEndsTheApplication) {
    const CloseCase& c = GetParam();
    TickForm* main = nullptr;
    TickForm* second = nullptr;
    app.CreateForm(main);
    app.CreateForm(second);
    main->Show();
    if (c.ShowSecond) {
        second->Show();
    }
    RunUntil(Ms(10));
    // The count just before Close, so that only ticks that come afterwards can satisfy the last
    // check.
    const std::size_t ticksBefore = second->Ticks.size();

    (c.CloseMain ? main : second)->Close();
    EXPECT_FALSE(app.Terminated()) << "the quit request is only posted";
    app.HandleMessage();
    EXPECT_EQ(app.Terminated(), c.Terminates);
    EXPECT_TRUE(main->Visible()) << "closing the main window ends the run, it does not hide it";
    // Holds in all the cases: the second window was either never shown or has been hidden by its
    // own Close.
    EXPECT_FALSE(second->Visible());
    if (!c.ShowSecond) {
        EXPECT_FALSE(second->HandleAllocated()) << "a never shown window stays without one";
    }
    // The second window's timer goes on whatever happened to its window.
    RunUntil(Ms(20));
    // From about 10 to 20 ms a 1 ms timer ticks about ten times; asking for more than five leaves
    // room for time spent in the single step above. RunUntil drives the loop even when the quit
    // has been taken.
    EXPECT_GT(second->Ticks.size(), ticksBefore + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CloseWindow,
    ::testing::Values(CloseCase{"MainWindow", true, false, true},
                      CloseCase{"ShownSecondWindow", false, true, false},
                      CloseCase{"NeverShownSecondWindow", false, false, false}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.Name); });

// ---- The main loop ----------------------------------------------------------------------

struct ShowStateCase {
    const char* Name;
    friend void PrintTo(const ShowStateCase& c, std::ostream* os) { *os << c.Name; }
    // What the launcher asks for is set apart from the form's own WindowState, so that a case can
    // let the two disagree.
    ui::ShowState Launcher;
    ui::TWindowState WindowState;
    ui::ShowState Shown;
};

class RunShowState : public UiTest, public ::testing::WithParamInterface<ShowStateCase> {};

// The window must not be shown before Run, because it is the first showing, done by Run, that
// combines the launcher's wish with the form's state.
TEST_P(RunShowState, MainWindowIsShownAsTheLauncherAsks) {
    backend.Launcher = GetParam().Launcher;
    TickForm* main = nullptr;
    app.CreateForm(main);
    main->WindowState = GetParam().WindowState;
    // The first tick closes the main window, which posts the quit request and lets Run return.
    main->EachTick = [&] { main->Close(); };
    app.Run();
    const HeadlessBackend::Window* w = backend.Find(*main);
    // Stops the test here if the backend has no window for the form, as the next lines dereference
    // the pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Visible);
    // One showing only: a window first shown normally and then again as maximized would count two.
    EXPECT_EQ(w->Shows, 1);
    EXPECT_EQ(w->State, GetParam().Shown);
}

using ui::ShowState;
using ui::TWindowState;

// The launcher wins whenever it asks for something other than Normal: Minimized beats a form set
// to wsMaximized. Only with a Normal launcher does the form's own state decide, so wsMaximized
// then gives Maximized.
INSTANTIATE_TEST_SUITE_P(
    Launcher, RunShowState,
    ::testing::Values(ShowStateCase{"Normal", ShowState::Normal, TWindowState::wsNormal,
                                    ShowState::Normal},
                      ShowStateCase{"MaximizedWindow", ShowState::Normal, TWindowState::wsMaximized,
                                    ShowState::Maximized},
                      ShowStateCase{"LauncherMinimizes", ShowState::Minimized,
                                    TWindowState::wsMaximized, ShowState::Minimized},
                      ShowStateCase{"LauncherMaximizes", ShowState::Maximized,
                                    TWindowState::wsNormal, ShowState::Maximized}),
    [](const ::testing::TestParamInfo<ShowStateCase>& param) {
        return std::string(param.param.Name);
    });

// Run looks at the quit state only after it has handled a message, so it shows the window and
// takes one step even though the end was settled beforehand.
TEST_F(LoopTest, RunHandlesOneMessageEvenWhenTheQuitWasTakenBefore) {
    TickForm* main = nullptr;
    app.CreateForm(main);
    // Long enough to make that one step visible on the clock, which moves from 0 to 30 ms.
    main->Timer1.SetInterval(30);
    app.Terminate();
    app.HandleMessage();
    ASSERT_TRUE(app.Terminated());
    app.Run();
    EXPECT_TRUE(main->Visible());
    // The one message: the wait for the next tick (nothing else could come).
    EXPECT_EQ(NowMs(), 30);
    // The step only waits until the tick is due; giving out the tick would take a second message.
    EXPECT_TRUE(main->Ticks.empty());
}

// ---- Notices and the quit request ----------------------------------------------------------

struct NoticeQuitCase {
    const char* Name;
    friend void PrintTo(const NoticeQuitCase& c, std::ostream* os) { *os << c.Name; }
    bool QuitTaken; // the quit request was taken before the notice (else it still waits)
};

class NoticeAfterQuit : public UiTest, public ::testing::WithParamInterface<NoticeQuitCase> {};

// A quit request, taken or still waiting, must not close a notice before the user has answered it.
// A modal dialog is different: it ends at once with mrCancel.
TEST_P(NoticeAfterQuit, NoticeWaitsForOkAndTimersTickUnderIt) {
    TickForm* rain = nullptr;
    app.CreateForm(rain);
    app.Terminate();
    if (GetParam().QuitTaken) {
        app.HandleMessage();
        ASSERT_TRUE(app.Terminated());
    }
    // With automatic answers off, only the scripted answer at 700 ms can end the notice. Returning
    // at exactly that time shows that the quit did not cut it short.
    backend.AutoAnswer = false;
    backend.At(Ms(700), [&] { backend.AnswerNotice(); });

    ui::ShowMessage("Il vous manque le fichier Ecran.txt.");

    EXPECT_EQ(NowMs(), 700);
    ASSERT_EQ(backend.Notices.size(), 1u);
    const HeadlessBackend::Notice& n = backend.Notices[0];
    EXPECT_EQ(n.Text, "Il vous manque le fichier Ecran.txt.");
    EXPECT_EQ(n.Caption, "pluie");
    EXPECT_EQ(n.Icon, ui::MessageIcon::None);
    EXPECT_EQ(n.Answered, Ms(700));
    // The ticks from 1 to 699 ms must all be there; the one due at 700 ms may lose to the answer.
    EXPECT_GE(rain->Ticks.size(), 699u);
    // A request still waiting is left for the next loop that takes it.
    EXPECT_EQ(app.Terminated(), GetParam().QuitTaken);
    // Where the request was still waiting, this step takes it, which proves that the notice did
    // not swallow it. Where it was taken before, nothing changes.
    app.HandleMessage();
    EXPECT_TRUE(app.Terminated());
}

INSTANTIATE_TEST_SUITE_P(Quit, NoticeAfterQuit,
                         ::testing::Values(NoticeQuitCase{"AlreadyTaken", true},
                                           NoticeQuitCase{"StillWaiting", false}),
                         [](const ::testing::TestParamInfo<NoticeQuitCase>& param) {
                             return std::string(param.param.Name);
                         });

// ---- A run that cannot go on ----------------------------------------------------------------

struct StalledCase {
    const char* Name;
    friend void PrintTo(const StalledCase& c, std::ostream* os) { *os << c.Name; }
    // Sets the run up and runs the loop that stalls.
    std::function<void(ui::TApplication&, HeadlessBackend&)> Run;
    // Part of the failure's message; the test looks for it both in the exception and in what the
    // backend has stored.
    const char* Cause;
    std::size_t Notices; // the notices the run itself opened
};

class StalledRun : public UiTest, public ::testing::WithParamInterface<StalledCase> {};

// Plain windows: without a timer nothing happens unless input is scripted.
class QuietForm : public ui::TForm {
public:
    explicit QuietForm(ui::TApplication& app) : ui::TForm(app, "QuietForm") {
        ClientWidth = 4;
        ClientHeight = 4;
    }
};

// The failure has to leave the loop as an exception. If it were handled like an error of the
// program, it would open an error box, and that box would wait in the same stalled run.
TEST_P(StalledRun, FailsWithItsCauseInsteadOfShowingErrorBoxes) {
    const StalledCase& c = GetParam();
    EXPECT_THAT([&] { c.Run(app, backend); },
                ::testing::ThrowsMessage<ui::BackendFailure>(::testing::HasSubstr(c.Cause)));
    // Checked first because the next line dereferences the optional.
    ASSERT_TRUE(backend.Failure().has_value());
    EXPECT_THAT(*backend.Failure(), ::testing::HasSubstr(c.Cause));
    // Equal to what the run opened by itself, so the failure has added no box of its own.
    EXPECT_EQ(backend.Notices.size(), c.Notices);
    // A caller that swallowed the failure gets it again at the next step: nothing goes on.
    EXPECT_THROW(app.HandleMessage(), ui::BackendFailure);
    // The second throw must not open a box either.
    EXPECT_EQ(backend.Notices.size(), c.Notices);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StalledRun,
    ::testing::Values(StalledCase{"MainLoopWithNothingToWaitFor",
                                  [](ui::TApplication& app, HeadlessBackend&) {
                                      // This form has no timer and no input is scripted, so once
                                      // the window is shown the loop has nothing left to wait for.
                                      QuietForm* main = nullptr;
                                      app.CreateForm(main);
                                      app.Run();
                                  },
                                  "nothing can happen any more", 0},
                      StalledCase{"ModalDialogNobodyCloses",
                                  [](ui::TApplication& app, HeadlessBackend&) {
                                      QuietForm* main = nullptr;
                                      app.CreateForm(main);
                                      main->Show();
                                      // The same standstill one level deeper: the failure has to
                                      // come out through ShowModal.
                                      app.NewForm<QuietForm>()->ShowModal();
                                  },
                                  "nothing can happen any more", 0},
                      StalledCase{"NoticeNobodyAnswers",
                                  [](ui::TApplication& app, HeadlessBackend& backend) {
                                      // Without an automatic answer the notice stays open for
                                      // good. It was opened by the run itself and so counts as
                                      // one.
                                      backend.AutoAnswer = false;
                                      QuietForm* main = nullptr;
                                      app.CreateForm(main);
                                      ui::ShowMessage("Il vous manque le fichier Ecran.txt.");
                                  },
                                  "nothing can happen any more", 1},
                      StalledCase{"TimerTicksPastTheTimeLimit",
                                  [](ui::TApplication& app, HeadlessBackend& backend) {
                                      // A timer always has a next tick, so this run never stalls
                                      // by itself; only the limit on virtual time ends it.
                                      backend.Limit = 2s;
                                      TickForm* main = nullptr;
                                      app.CreateForm(main);
                                      app.Run();
                                  },
                                  "virtual time limit reached", 0},
                      StalledCase{"FailingHandlerWithErrorBoxesUntilTheTimeLimit",
                                  [](ui::TApplication& app, HeadlessBackend& backend) {
                                      // The boxes opened at 2, 4 and 6 s would be answered at 3.5,
                                      // 5.5 and 7.5 s, so a limit of 7 s falls while the third is
                                      // open.
                                      backend.Limit = 7s;
                                      TickForm* main = nullptr;
                                      app.CreateForm(main);
                                      // Longer than the 1.5 s a box stays open, so each box is
                                      // gone before the next tick. As timers go on under a box, a
                                      // shorter interval would stack the boxes and change the
                                      // count.
                                      main->Timer1.SetInterval(2000);
                                      // An error of the program's own kind is shown in a box and
                                      // the loop goes on, unlike a BackendFailure, which ends the
                                      // run.
                                      main->EachTick = [] { throw ui::Exception("Erreur"); };
                                      app.Run();
                                  },
                                  // The program's own errors are still shown, each box answered 1.5
                                  // s after it opens: boxes at 2, 4 and 6 s; the third is still
                                  // open at the limit.
                                  "virtual time limit reached", 3}),
    [](const ::testing::TestParamInfo<StalledCase>& param) {
        return std::string(param.param.Name);
    });

} // namespace
} // namespace uitest
