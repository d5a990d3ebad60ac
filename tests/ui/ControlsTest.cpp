// The controls' rules: when an edit box reports a change, how many characters it takes, the
// up-down control's position with and without a window (formatted with unusual digit-group
// separators, so that a hidden "," assumption fails), and the radio group's index range.

#include "UiTestSupport.h"

#include <gmock/gmock.h>

#include <climits>
#include <functional>

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Serves the edit, up-down and radio tests alike. The numbers fit together: Max is 1000, which is
// shown with a separator as five characters, one more than the box's MaxLength of 4, so the tests
// can see that the limit does not cut what the up-down writes.
class SpeedForm : public ui::TForm {
public:
    explicit SpeedForm(ui::TApplication& app) : ui::TForm(app, "SpeedForm") {
        Caption = "Vitesse";
        ClientWidth = 40;
        ClientHeight = 30;
        Edit.MaxLength = 4;
        Edit.SetText("0");
        UpDown.Min = 0;
        UpDown.Max = 1000;
        UpDown.SetAssociate(&Edit);
        // Eight items make 7 the last valid index, which the radio group test relies on.
        Radio.Items = {"800X600",  "1024X768",  "1152X864",  "1280X768",
                       "1280X960", "1280X1024", "1600X1200", "1680X1050"};
        // Set last, so that the "0" above is not recorded and Changes starts empty.
        Edit.OnChange = [this](ui::TObject*) { Changes.push_back(Edit.Text()); };
    }
    ui::TEdit Edit{*this, "EDVite"};
    ui::TUpDown UpDown{*this, "UpDown1"};
    ui::TRadioGroup Radio{*this, "RadioGroup1"};
    std::vector<std::string> Changes; // the box's text at each OnChange
};

class ControlsTest : public UiTest {
protected:
    // The form is made without a window; a test that needs one calls Show itself. The application
    // destroys the form, so the pointer kept here is not to be deleted.
    void SetUp() override { form = app.NewForm<SpeedForm>(); }
    SpeedForm* form = nullptr;
};

// ---- Edit box ------------------------------------------------------------------------------

class EditChange : public ControlsTest, public ::testing::WithParamInterface<bool> {};

// The box starts at "0". Of the six texts, the first "120", the first "" and the first "0" differ
// from what the box holds and are reported; each repeat is not. The result has to be the same with
// and without a window.
TEST_P(EditChange, FiresOnlyForADifferentText) {
    if (GetParam()) {
        form->Show();
    }
    EXPECT_EQ(form->HandleAllocated(), GetParam());
    for (const char* text : {"120", "120", "", "", "0", "0"}) {
        form->Edit.SetText(text);
    }
    EXPECT_THAT(form->Changes, ElementsAre("120", "", "0"));
}

INSTANTIATE_TEST_SUITE_P(Window, EditChange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WithWindow" : "WithoutWindow";
                         });

// PrintTo is found by googletest through argument-dependent lookup, so a failure names the case
// instead of dumping its bytes.
struct TypingCase {
    const char* Name;
    friend void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.Name; }
    std::string Start;
    int MaxLength;
    bool Paste; // else typed one character after the other at the end
    // With Paste set, this is the whole text that the box would hold after the paste, not just the
    // inserted piece: pasting "ab" after the 1 of "123" is written "1ab23".
    std::string Input;
    std::string Text;                 // afterwards
    std::vector<std::string> Changes; // texts reported by OnChange
};

class EditTyping : public ControlsTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(EditTyping, MaxLengthLimitsWhatTheUserAdds) {
    const TypingCase& c = GetParam();
    form->Show();
    form->Edit.MaxLength = c.MaxLength;
    form->Edit.SetText(c.Start); // set by the program: not limited
    // Setting the start text is itself reported when it differs from "0", and only the user's
    // changes are compared below.
    form->Changes.clear();
    backend.At(Ms(10), [&] {
        if (c.Paste) {
            backend.ReplaceText(form->Edit, c.Input);
        } else {
            backend.Type(form->Edit, c.Input);
        }
    });
    RunUntil(Ms(20));
    EXPECT_EQ(form->Edit.Text(), c.Text);
    EXPECT_THAT(form->Changes, ElementsAreArray(c.Changes));
}

// What the paste leaves of the old text counts first, and the inserted part gets the room that
// remains. With a limit of 4, "123" pasted to "1ab23" keeps "1" and "23", so one character of "ab"
// fits and the result is "1a23"; cutting the end off would give "1ab2". In "12345" to "1245"
// nothing is added, so four characters stay although the limit is 3. "éà€" is seven bytes in
// UTF-8, but a limit of 2 lets through two characters, which are four bytes.
INSTANTIATE_TEST_SUITE_P(
    Input, EditTyping,
    ::testing::Values(
        TypingCase{"TypedUpToTheLimit", "", 4, false, "12345", "1234", {"1", "12", "123", "1234"}},
        TypingCase{"TypedAfterText", "0", 4, false, "123456", "0123", {"01", "012", "0123"}},
        TypingCase{"CountsCharactersNotBytes", "", 2, false, "éà€", "éà", {"é", "éà"}},
        TypingCase{"NoLimit",
                   "",
                   0,
                   false,
                   "123456",
                   "123456",
                   {"1", "12", "123", "1234", "12345", "123456"}},
        TypingCase{"SameTextReportsNothing", "12", 4, true, "12", "12", {}},
        TypingCase{"PasteOverAllIsCut", "0", 4, true, "987654", "9876", {"9876"}},
        TypingCase{"PasteInTheMiddleKeepsTheRest", "123", 4, true, "1ab23", "1a23", {"1a23"}},
        // The program may set a longer text (an up-down writes "1'000" into a 4-character
        // box); the user can then shorten it but not add to it.
        TypingCase{"OverlongBoxTakesNoMoreCharacters", "1'000", 4, false, "5", "1'000", {}},
        TypingCase{"OverlongBoxCanBeShortened", "12345", 3, true, "1245", "1245", {"1245"}},
        TypingCase{"OverlongBoxPastedOver", "1'000", 4, true, "98765", "9876", {"9876"}}),
    [](const ::testing::TestParamInfo<TypingCase>& param) {
        // This becomes part of the test's name, so each Name must be unique and made of letters
        // and digits.
        return std::string(param.param.Name);
    });

// The second form is needed as a witness: it is still there when the loop runs, and must receive
// neither a click nor a key meant for the freed one.
TEST_F(ControlsTest, CharactersTypedIntoAWindowThatIsGoneReachNothing) {
    TickForm* main = nullptr;
    app.CreateForm(main);
    main->Show();
    form->Show();
    backend.Type(form->Edit, "12");
    app.FreeForm(form);
    // FreeForm has destroyed the form, so the fixture's pointer would dangle.
    form = nullptr;
    RunUntil(Ms(10));
    EXPECT_EQ(main->Clicks, 0);
    EXPECT_TRUE(main->Keys.empty());
}

// ---- The keyboard's box -------------------------------------------------------------------

// Two boxes in tab order and a box that takes no focus.
class FocusForm : public ui::TForm {
public:
    explicit FocusForm(ui::TApplication& app) : ui::TForm(app, "FocusForm") {
        ClientWidth = 60;
        ClientHeight = 40;
        Count.SetText("120");
        // The tab order is the reverse of the order of creation, so a test can tell which of the
        // two decides where the keyboard goes.
        Count.TabOrder = 1;
        Speed.SetText("0");
        Speed.TabOrder = 0;
        Note.SetText("x");
    }
    ui::TEdit Count{*this, "Edit1"};
    ui::TEdit Speed{*this, "EDVite"};
    ui::TEdit Note{*this, "Note"};
};

struct FocusCase {
    const char* Name;
    friend void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.Name; }
    // What the user does before typing "5" into the box that then has the keyboard.
    std::function<void(HeadlessBackend&, FocusForm&)> Before;
    std::string Speed, Count; // the boxes' texts afterwards
};

class KeyboardBox : public UiTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(KeyboardBox, HasItsWholeTextSelectedUnlessClickedInto) {
    auto* form = app.NewForm<FocusForm>();
    form->Show();
    backend.At(Ms(10), [&] { GetParam().Before(backend, *form); });
    backend.At(Ms(20), [&] {
        // A failed ASSERT leaves only this lambda, not the test; the texts are still compared
        // after the run.
        ASSERT_NE(form->ActiveControl(), nullptr);
        // The cast is unchecked and holds because this form has no controls but edit boxes.
        backend.Type(*static_cast<ui::TEdit*>(form->ActiveControl()), "5");
    });
    RunUntil(Ms(30));
    EXPECT_EQ(form->Speed.Text(), GetParam().Speed);
    EXPECT_EQ(form->Count.Text(), GetParam().Count);
    EXPECT_EQ(form->Note.Text(), "x");
}

// The "5" replaces a selected text and is otherwise added at its end. Tab selects "120", giving
// "5", while a click only places the caret, giving "1205". Typing "7" replaces the selected "0"
// and leaves nothing selected, so "5" then makes "75"; a text set by the program is not selected
// either, hence "125". Coming back by Shift+Tab or by wrapping around selects the text anew.
INSTANTIATE_TEST_SUITE_P(
    Focus, KeyboardBox,
    ::testing::Values(
        FocusCase{"AsTheWindowAppears", [](HeadlessBackend&, FocusForm&) {}, "5", "120"},
        FocusCase{"AfterTab", [](HeadlessBackend& b, FocusForm& f) { b.Key(f, ui::vkTab); }, "0",
                  "5"},
        FocusCase{"AfterTabFromTheBox",
                  [](HeadlessBackend& b, FocusForm& f) { b.KeyIn(f.Speed, ui::vkTab); }, "0", "5"},
        FocusCase{"AfterTabAndShiftTab",
                  [](HeadlessBackend& b, FocusForm& f) {
                      b.Key(f, ui::vkTab);
                      b.Key(f, ui::vkTab, ui::ssShift);
                  },
                  "5", "120"},
        FocusCase{"TabWrapsAround",
                  [](HeadlessBackend& b, FocusForm& f) {
                      b.Key(f, ui::vkTab);
                      b.Key(f, ui::vkTab);
                  },
                  "5", "120"},
        FocusCase{"AfterAClickIntoTheBox",
                  [](HeadlessBackend& b, FocusForm& f) { b.ClickControl(f.Count); }, "0", "1205"},
        FocusCase{"AfterTypingOnce", [](HeadlessBackend& b, FocusForm& f) { b.Type(f.Speed, "7"); },
                  "75", "120"},
        FocusCase{"AfterTheProgramSetsItsText",
                  [](HeadlessBackend&, FocusForm& f) { f.Speed.SetText("12"); }, "125", "120"}),
    [](const ::testing::TestParamInfo<FocusCase>& param) { return std::string(param.param.Name); });

// ---- Up-down control -----------------------------------------------------------------------

class UpDownTest : public ControlsTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        // Set before the base class creates the form, so that the separator is in place from the
        // form's construction on.
        backend.Locale.ThousandSeparator = GetParam();
        ControlsTest::SetUp();
    }
    std::string Grouped(const std::string& head, const std::string& tail) const {
        // Calls can be nested for longer numbers: with "'", Grouped(Grouped("1", "234"), "567") is
        // "1'234'567".
        return head + GetParam() + tail;
    }
};

TEST_P(UpDownTest, WithoutAWindowThePositionIsStoredUnchanged) {
    ui::TUpDown& upDown = form->UpDown;
    upDown.SetPosition(-3);
    EXPECT_EQ(upDown.Position(), -3);
    upDown.SetPosition(5000);
    EXPECT_EQ(upDown.Position(), 5000);
    form->Edit.SetText("12");
    EXPECT_EQ(upDown.Position(), 5000) << "the box is not read without a window";
    EXPECT_EQ(form->Edit.Text(), "12");

    // Once the form has its window, the stored value is brought into range and written.
    form->Show();
    EXPECT_EQ(upDown.Position(), 1000);
    EXPECT_EQ(form->Edit.Text(), Grouped("1", "000"));
    // Just two reports: the positions -3 and 5000 wrote nothing while there was no window.
    EXPECT_THAT(form->Changes, ElementsAre("12", Grouped("1", "000")));
}

TEST_P(UpDownTest, WithAWindowThePositionIsClampedAndWrittenIntoTheBox) {
    form->Show();
    struct Case {
        int Max, Value, Position;
        std::string Text;
    };
    const Case cases[] = {
        {1000, -5, 0, "0"},
        {1000, 0, 0, "0"},
        {1000, 7, 7, "7"},
        {1000, 999, 999, "999"},
        {1000, 1000, 1000, Grouped("1", "000")},
        {1000, 1001, 1000, Grouped("1", "000")},
        {1000, INT_MAX, 1000, Grouped("1", "000")},
        {1000, INT_MIN, 0, "0"},
        {2'000'000, 1'234'567, 1'234'567, Grouped(Grouped("1", "234"), "567")},
        {2'000'000, 100'000, 100'000, Grouped("100", "000")},
    };
    for (const Case& c : cases) {
        // Max has to be raised before the position is set, or 1'234'567 would be clamped to 1000.
        form->UpDown.Max = c.Max;
        form->UpDown.SetPosition(c.Value);
        EXPECT_EQ(form->UpDown.Position(), c.Position) << c.Value;
        EXPECT_EQ(form->Edit.Text(), c.Text) << c.Value;
    }
}

TEST_P(UpDownTest, ReadingThePositionRereadsTheBox) {
    form->Show();
    struct Case {
        std::string Text;
        int Position; // 7: the previous position is kept
    };
    // A number out of range is refused here, not clamped as SetPosition does: "1001" leaves 7 and
    // does not become 1000. The separator is accepted, so the grouped 1001 is refused for its
    // value alone.
    const Case cases[] = {
        {"12", 12},
        {"0", 0},
        {"1000", 1000},
        {Grouped("1", "000"), 1000},
        {"1001", 7},
        {"-1", 7},
        {"", 7},
        {"abc", 7},
        {"12a", 7},
        {"3.5", 7},
        {"99999999999", 7},
        {Grouped("1", "001"), 7},
    };
    for (const Case& c : cases) {
        // Starts each row from 7, which no accepted row yields, so a kept position cannot be
        // mistaken for one that was read.
        form->UpDown.SetPosition(7);
        form->Edit.SetText(c.Text);
        EXPECT_EQ(form->UpDown.Position(), c.Position) << c.Text;
        EXPECT_EQ(form->Edit.Text(), c.Text) << "reading does not rewrite the box";
    }
}

TEST_P(UpDownTest, ArrowKeysAndArrowsStepWithinTheRangeWithoutWrapping) {
    form->Show();
    ui::TEdit& box = form->Edit;
    form->UpDown.SetPosition(998);
    // Drops the report of "998", the starting point.
    form->Changes.clear();
    backend.At(Ms(10), [&] {
        for (int i = 0; i < 3; ++i) {
            backend.KeyIn(box, ui::vkUp);
        }
    });
    backend.At(Ms(20), [&] {
        form->UpDown.SetPosition(1);
        backend.KeyIn(box, ui::vkDown);
        backend.KeyIn(box, ui::vkDown);
    });
    backend.At(Ms(30), [&] {
        backend.ReplaceText(box, "50"); // stepping starts from what the box says
        backend.KeyIn(box, ui::vkUp);
        backend.KeyIn(box, ui::vkLeft);
        backend.KeyIn(box, 'A');
        backend.ClickControl(form->UpDown, +1);
        backend.ClickControl(form->UpDown, -1);
        backend.ClickControl(form->UpDown, -1);
    });
    RunUntil(Ms(40));
    // From 998, three Ups give 999 and 1000, and the third changes nothing. From 1, the first Down
    // gives 0 and the second is without effect. From 50, Up gives 51, Left and the A key report
    // nothing, and the clicks give 52, 51 and 50.
    EXPECT_THAT(form->Changes,
                ElementsAre("999", Grouped("1", "000"), "1", "0", "50", "51", "52", "51", "50"));
    EXPECT_EQ(form->UpDown.Position(), 50);
}

// In UTF-8 these separators take one, two and three bytes, so code that treats the separator as a
// single char fails.
INSTANTIATE_TEST_SUITE_P(Separators, UpDownTest, ::testing::Values("'", "\u00A0", "\u202F"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // Named by index, since the separators themselves are not allowed in
                             // a test name.
                             return "Separator" + std::to_string(param.index);
                         });

// ---- Radio group ---------------------------------------------------------------------------

TEST_F(ControlsTest, RadioGroupIndexIsKeptWithinItsItems) {
    // An index below 0 becomes -1, no choice, and one above the last item becomes that item: 8
    // gives 7.
    const std::pair<int, int> cases[] = {{-5, -1}, {-1, -1}, {0, 0},       {3, 3},
                                         {7, 7},   {8, 7},   {INT_MAX, 7}, {INT_MIN, -1}};
    for (const auto& [index, kept] : cases) {
        form->Radio.SetItemIndex(index);
        EXPECT_EQ(form->Radio.ItemIndex(), kept) << index;
    }
    // The user's choice goes through the same rule.
    form->Show();
    // The last row left the index at -1, so the 2 can only come from this click.
    backend.At(Ms(5), [&] { backend.ClickControl(form->Radio, 2); });
    RunUntil(Ms(10));
    EXPECT_EQ(form->Radio.ItemIndex(), 2);

    // Without items there is no last one to fall back on, so even index 0 ends as -1.
    ui::TRadioGroup empty(*form, "Empty");
    empty.SetItemIndex(0);
    EXPECT_EQ(empty.ItemIndex(), -1);
}

} // namespace
} // namespace uitest
