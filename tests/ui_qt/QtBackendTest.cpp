// The Qt backend under the offscreen platform: how a form and its controls are mirrored as
// widgets, how library state reaches them without coming back as input, how Qt input becomes
// the library's WindowEvents, how pixels are pushed and exposed, and how notices and waits
// behave inside a real TApplication loop.

#include "ui/qt/QtBackend.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Timer.h"
#include "ui/qt/QtWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <chrono>
#include <limits>
#include <memory>
#include <vector>

namespace {

using ui::WindowEvent;
using Kind = ui::WindowEvent::Kind;

// One backend (one QApplication) for the whole run, gone before the process exits.
class QtEnvironment final : public ::testing::Environment {
public:
    // QApplication needs argc and argv to stay valid for as long as it lives, so they are members
    // of this object and not locals of SetUp.
    void SetUp() override { backend = std::make_unique<ui::qt::QtBackend>(argc, argv); }
    void TearDown() override { backend.reset(); }
    // Static, so that Backend() finds it without the environment object. It is null before SetUp
    // and after TearDown.
    static inline std::unique_ptr<ui::qt::QtBackend> backend;

private:
    int argc = 1;
    // Sixteen characters and the closing zero. The array is writable because argv is a list of
    // non-const char pointers, which a string literal cannot fill.
    char name[17] = "qt_backend_tests";
    char* argv[2] = {name, nullptr};
};

// The initialiser runs before main, which registers the environment before the tests start.
// GoogleTest takes ownership of the object and deletes it; the pointer exists only to make the
// call happen, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Valid only while tests run: outside SetUp and TearDown this would dereference a null pointer.
ui::qt::QtBackend& Backend() {
    return *QtEnvironment::backend;
}

// Keeps what the user did; an expose goes to its form as the library's loop hands it on.
class Recorder final : public ui::EventSink {
public:
    // Exposes are answered on the spot and only counted, so they stay out of Events. Otherwise a
    // repaint at an unlucky moment would upset the tests that expect an exact number of events. An
    // expose must carry a form, as the pointer is used unchecked.
    void PostEvent(WindowEvent event) override {
        if (event.kind == WindowEvent::Kind::Expose) {
            event.Form->Exposed(event.Area);
            ++Exposes;
        } else {
            Events.push_back(std::move(event));
        }
    }
    std::vector<WindowEvent> Events;
    int Exposes = 0;
};

// One key press and release as the system delivers them (QTest's clicks add presses of the
// modifier keys themselves).
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    // sendEvent runs the handlers before it returns and does not take the event over, so both
    // events can live on the stack. A posted event would have to come from the heap.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

QColor Colour(ui::TPixel p) {
    return QColor(ui::RedOf(p), ui::GreenOf(p), ui::BlueOf(p));
}

ui::TFont MakeFont(int height, ui::TPixel colour, bool bold = false) {
    ui::TFont f;
    f.Height = height;
    f.Color = colour;
    f.Bold = bold;
    return f;
}

void Place(ui::TControl& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
}

// A dialog with one control of each kind; the tab order differs from the creation order.
class Dialog : public ui::TForm {
public:
    // The base class is built first, then the controls in the order they are declared below, and
    // only then does this body run, so every control exists by the time it is given its
    // properties.
    explicit Dialog(ui::TApplication& app) : ui::TForm(app, "Dialog") {
        Caption = "Réglages";
        BorderStyle = ui::TBorderStyle::bsSingle;
        BorderIcons = false;
        ClientWidth = 274;
        ClientHeight = 271;
        Place(Note, 8, 8, 185, 48);
        Note.Caption = "Vous avez environ:  30 s.";
        Note.Font = MakeFont(15, ui::clRed);
        Note.WordWrap = true;
        Place(Count, 216, 20, 49, 37);
        Count.SetText("120");
        Count.Font = MakeFont(24, ui::clRed, true);
        Count.Color = ui::clYellow;
        // Speed has 0, Group 1 and Count 2, while Count is created before Speed and Speed before
        // Group. A mirror that followed creation order would put the keyboard on Count and fail
        // the focus tests.
        Count.TabOrder = 2;
        Place(Speed, 208, 92, 41, 24);
        Speed.SetText("0");
        Speed.Font = MakeFont(15, ui::clBlue);
        // Small enough that "1,000", with its five characters, does not fit: the tests use this to
        // tell typed text, which is limited, from text set by the program.
        Speed.MaxLength = 4;
        Speed.TabOrder = 0;
        Place(Arrows, 249, 92, 16, 24);
        // The upper bound matters to the test that sets position 1500 and expects it to be held at
        // 1000.
        Arrows.Min = 0;
        Arrows.Max = 1000;
        Arrows.SetAssociate(&Speed);
        Place(Group, 8, 125, 257, 105);
        Group.Caption = "Résolutions Moniteurs";
        Group.Font = MakeFont(13, ui::clWindowText);
        // Eight items in two columns make four rows: items 0 to 3 fill the first column and 4 to 7
        // the second.
        Group.Columns = 2;
        Group.Items = {"800X600",  "1024X768",  "1152X864",  "1280X768",
                       "1280X960", "1280X1024", "1600X1200", "1680X1050"};
        Group.TabOrder = 1;
        Place(Close, 8, 236, 257, 25);
        Close.Caption = "     Fermer la fenêtre";
        Close.Font = MakeFont(13, ui::clWindowText);
        // A 16 x 16 glyph on white with a blue square in its middle.
        Close.Glyph.SetSize(16, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Blue covers x and y from 4 to 11, an 8 x 8 square, which leaves a white border
                // of four pixels. The bottom-left pixel is in that border, and its colour is the
                // one treated as transparent.
                const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
                Close.Glyph.SetPixel(x, y, inside ? ui::clBlue : ui::clWhite);
            }
        }
        // With a top of -17 and a height of 17 the picture covers rows -17 to -1, wholly above the
        // client area.
        Place(Picture, 144, -17, 17, 17);
    }
    ui::TLabel Note{*this, "Note"};
    ui::TEdit Count{*this, "Count"};
    ui::TEdit Speed{*this, "Speed"};
    ui::TUpDown Arrows{*this, "Arrows"};
    ui::TRadioGroup Group{*this, "Group"};
    ui::TSpeedButton Close{*this, "Close"};
    ui::TImage Picture{*this, "Picture"};
};

// A borderless maximized black window, as the rain is shown.
class Rain : public ui::TForm {
public:
    explicit Rain(ui::TApplication& app) : ui::TForm(app, "Rain") {
        BorderStyle = ui::TBorderStyle::bsNone;
        BorderIcons = false;
        WindowState = ui::TWindowState::wsMaximized;
        Color = ui::clBlack;
        // The maximized state wins over this designed size: the window is expected to take the
        // whole screen, whatever that measures.
        ClientWidth = 1024;
        ClientHeight = 747;
    }
};

class QtBackendTest : public ::testing::Test {
protected:
    // Each test gets a TApplication of its own, but all of them share the one backend and with it
    // the one QApplication. What a test leaves pending in Qt can therefore reach the next one,
    // which is why SetUp drains first.
    QtBackendTest() : backend(Backend()), app(backend, "/opt/bin/qt_backend_tests") {}
    void SetUp() override { Drain(); }

    // Lets Qt deliver everything that is due and keeps what it reports.
    void Drain() {
        // Several rounds, because handling one event may post another, for instance a resize or a
        // repaint that follows from showing a window.
        for (int i = 0; i < 5; ++i) {
            backend.Poll(input);
        }
    }
    // The cast is unchecked. It holds because the forms here belong to an application that runs on
    // the Qt backend; the form must already have its native window, since the pointer is
    // dereferenced.
    ui::qt::QtWindow& Native(ui::TForm& form) {
        return *static_cast<ui::qt::QtWindow*>(form.Native());
    }
    // Gives null both when the control has no widget and when the widget is of another class, so a
    // test that checks the result for null also checks the widget's type.
    template <class W> W* WidgetOf(ui::TForm& form, const ui::TControl& control) {
        return dynamic_cast<W*>(Native(form).ControlWidget(control));
    }
    // What is on the window's screen (the offscreen platform's backing store).
    QImage Screen(ui::TForm& form) {
        QWidget* w = Native(form).Widget();
        // RGB32 has no alpha, so the colours read from the image compare equal to the opaque ones
        // made by Colour() and to Qt::black.
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Swapping leaves the recorder empty, so each call returns only what came since the last one.
    // Tests call it with the result thrown away just before they act, to shed the events that
    // showing the window caused.
    std::vector<WindowEvent> Take() {
        Drain();
        std::vector<WindowEvent> out;
        out.swap(input.Events);
        return out;
    }

    ui::qt::QtBackend& backend;
    ui::TApplication app;
    Recorder input;
};

// ---- The dialog's mirror -------------------------------------------------------------------

TEST_F(QtBackendTest, DialogWindowHasTheFormsSizeCaptionAndNoButtons) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    QWidget* w = Native(*dialog).Widget();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Réglages"));
    EXPECT_EQ(w->size(), QSize(274, 271));
    // A bsSingle border means the user cannot resize the window. Qt has no flag for that on every
    // platform, so equal minimum and maximum sizes stand for it.
    EXPECT_EQ(w->minimumSize(), QSize(274, 271));
    EXPECT_EQ(w->maximumSize(), QSize(274, 271));
    const Qt::WindowFlags flags = w->windowFlags();
    // The window type is a value spread over several bits, not a single flag, so it has to be
    // masked out and compared as a whole. The hints below are tested bit by bit.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(dialog->Surface().Width(), 274);
    // Column 270 lies in the right margin: the controls reach x 265 at most (216 + 49, 249 + 16, 8
    // + 257), so this pixel shows the form's own background.
    EXPECT_EQ(dialog->Surface().Pixel(270, 5), ui::clBtnFace);
}

// A window's size follows its Position: the designed client area with poDefaultPosOnly, the
// size Qt gives a new window with poDefault; the surface takes the window's size.
struct PlacementCase {
    const char* Name;
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.Name; }
    ui::TBorderStyle Border;
    ui::TPosition Position;
    // True when the window must come out at the form's client size, false when it must have some
    // other size that is not empty.
    bool Designed;
};

class Placed : public ui::TForm {
public:
    explicit Placed(ui::TApplication& app) : ui::TForm(app, "Placed") {}
};

// WithParamInterface is used in place of TestWithParam because QtBackendTest already derives from
// ::testing::Test, and a second copy of that base would make the fixture ambiguous.
class Placement : public QtBackendTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, PositionChoosesTheDesignedOrTheSystemsSize) {
    const PlacementCase& c = GetParam();
    auto* form = app.NewForm<Placed>();
    form->BorderStyle = c.Border;
    form->Position = c.Position;
    form->ClientWidth = 123;
    form->ClientHeight = 45;
    form->Show();
    Drain();
    QWidget* w = Native(*form).Widget();
    // Deliberately an odd size. The cases with poDefault can only check that the window differs
    // from it, which works as long as Qt would not choose 123 x 45 by itself.
    const QSize designed(123, 45);
    if (c.Designed) {
        EXPECT_EQ(w->size(), designed);
    } else {
        EXPECT_NE(w->size(), designed);
        EXPECT_FALSE(w->size().isEmpty());
    }
    EXPECT_EQ(form->Surface().Width(), w->width());
    EXPECT_EQ(form->Surface().Height(), w->height());
    // The fixed border pins whatever size the window ended up with, so with poDefault the limits
    // must follow Qt's size and not the designed one.
    if (c.Border == ui::TBorderStyle::bsSingle) {
        EXPECT_EQ(w->minimumSize(), w->size());
        EXPECT_EQ(w->maximumSize(), w->size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Placement,
    ::testing::Values(PlacementCase{"SizeableDefaultPosOnly", ui::TBorderStyle::bsSizeable,
                                    ui::TPosition::poDefaultPosOnly, true},
                      PlacementCase{"SingleDefaultPosOnly", ui::TBorderStyle::bsSingle,
                                    ui::TPosition::poDefaultPosOnly, true},
                      PlacementCase{"SizeableDefault", ui::TBorderStyle::bsSizeable,
                                    ui::TPosition::poDefault, false},
                      PlacementCase{"SingleDefault", ui::TBorderStyle::bsSingle,
                                    ui::TPosition::poDefault, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.Name); });

TEST_F(QtBackendTest, EveryShownControlSitsAtItsPlaceWithItsFont) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    for (ui::TControl* control : dialog->Controls()) {
        SCOPED_TRACE(control->Name);
        QWidget* w = Native(*dialog).ControlWidget(*control);
        // An image has no widget in the mirror, so null is the right answer for it and there is no
        // geometry or font to compare.
        if (control->ControlKind() == ui::TControl::Kind::Image) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(),
                  QRect(control->Left, control->Top, control->Width, control->Height));
        EXPECT_EQ(w->font().pixelSize(), control->Font.Height);
        EXPECT_EQ(w->font().bold(), control->Font.Bold);
        // Qt calls a child visible only when its parents are shown as well, so this holds only
        // after the form's Show().
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(QtBackendTest, LabelsEditsAndButtonsShowTheirTextsAndColours) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    auto* note = WidgetOf<QLabel>(*dialog, dialog->Note);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8("Vous avez environ:  30 s."));
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->palette().color(QPalette::WindowText), Colour(ui::clRed));

    auto* count = WidgetOf<QLineEdit>(*dialog, dialog->Count);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "120");
    EXPECT_EQ(count->palette().color(QPalette::Base), Colour(ui::clYellow));
    EXPECT_EQ(count->palette().color(QPalette::Text), Colour(ui::clRed));

    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    ASSERT_NE(speed, nullptr);
    // Speed sets no Color of its own, so this checks the default background of an edit box, while
    // Count above checks one that was set.
    EXPECT_EQ(speed->palette().color(QPalette::Base), Colour(ui::clWhite));
    EXPECT_EQ(speed->palette().color(QPalette::Text), Colour(ui::clBlue));

    auto* close = WidgetOf<QAbstractButton>(*dialog, dialog->Close);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString::fromUtf8("     Fermer la fenêtre"));
    // The glyph's white (its bottom-left colour) is transparent: the face shows through.
    const QImage face = close->grab().toImage();
    // The test does not fix where the glyph sits on the button, so every pixel is searched. One
    // pure blue pixel proves that the glyph is drawn; one pure white pixel fails the test, which
    // means the button's own face must not use that colour either.
    bool blue = false;
    bool white = false;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            blue = blue || face.pixelColor(x, y) == Colour(ui::clBlue);
            white = white || face.pixelColor(x, y) == Colour(ui::clWhite);
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_FALSE(white);

    auto* arrows = Native(*dialog).ControlWidget(dialog->Arrows);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->findChildren<QToolButton*>().size(), 2);
}

// With the mouse elsewhere, a flat glyph button shows no frame and one that is not flat shows
// its raised edge (the light shade along its top and left).
TEST_F(QtBackendTest, OnlyAButtonThatIsNotFlatShowsItsFrameWithTheMouseElsewhere) {
    for (const bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "not flat");
        auto* dialog = app.NewForm<Dialog>();
        // Set before Show(), so the widget is created with the value already in place.
        dialog->Close.Flat = flat;
        dialog->Show();
        Drain();
        auto* close = WidgetOf<QAbstractButton>(*dialog, dialog->Close);
        ASSERT_NE(close, nullptr);
        // Under the mouse a flat button may show its frame as well, so the comparison below would
        // mean nothing if the pointer happened to rest there.
        ASSERT_FALSE(close->underMouse());
        const QImage face = close->grab().toImage();
        const QColor light = close->palette().color(QPalette::Light);
        // If the light shade equalled the face colour, a pixel could not tell a frame from plain
        // face and the checks below would prove nothing.
        ASSERT_NE(light, close->palette().color(QPalette::Button));
        // One comparison serves both passes: the corner has the light shade exactly when the
        // button is not flat. The next line repeats it at the middle of the top edge, so that a
        // stray corner pixel is not taken for a frame.
        EXPECT_EQ(face.pixelColor(0, 0) == light, !flat);
        EXPECT_EQ(face.pixelColor(face.width() / 2, 0) == light, !flat);
        // Frees the form before the next pass, so that two dialogs are not on the screen together.
        app.FreeForm(dialog);
    }
}

TEST_F(QtBackendTest, RadioGroupFillsItsColumnsOneAfterTheOther) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    auto* box = WidgetOf<QGroupBox>(*dialog, dialog->Group);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QString::fromUtf8("Résolutions Moniteurs"));
    std::vector<QRect> places;
    for (int i = 0; i < 8; ++i) {
        auto* radio = dynamic_cast<QRadioButton*>(Native(*dialog).RadioButton(dialog->Group, i));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->text().toStdString(), dialog->Group.Items[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(radio->isChecked());
        EXPECT_TRUE(box->rect().contains(radio->geometry()));
        places.push_back(radio->geometry());
    }
    // Row i holds items i and i + 4: item 1 lies below item 0 at the same x, and item 5 lies
    // beside item 1 at the same y. Filling row by row would put item 1 beside item 0 and fail
    // here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(places[i].x(), places[0].x());
        EXPECT_EQ(places[i + 4].x(), places[4].x());
        EXPECT_EQ(places[i].y(), places[i + 4].y());
        if (i > 0) {
            EXPECT_GT(places[i].y(), places[i - 1].y());
        }
    }
    // QRect::right() is the last column inside the rectangle, x + width - 1, so a second column
    // that starts directly after the first still passes.
    EXPECT_GE(places[4].x(), places[0].right());
}

TEST_F(QtBackendTest, LibraryStateReachesTheWidgetsWithoutComingBackAsInput) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    (void)Take();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    auto* count = WidgetOf<QLineEdit>(*dialog, dialog->Count);
    // The widget is read straight after the setter with no Drain() between, so the library's
    // change has to reach it at once and not by way of a posted event.
    dialog->Count.SetText("959");
    EXPECT_EQ(count->text(), "959");
    dialog->Arrows.SetPosition(1500); // kept within 0..1000 and written with digit groups
    // 1500 is held at 1000 and written into the associated Speed box, past its MaxLength of 4 once
    // the separator is counted. The separator is read from the application's settings because it
    // need not be a comma.
    EXPECT_EQ(speed->text().toStdString(), "1" + app.FormatSettings().ThousandSeparator + "000");
    dialog->Group.SetItemIndex(5);
    EXPECT_TRUE(
        dynamic_cast<QRadioButton*>(Native(*dialog).RadioButton(dialog->Group, 5))->isChecked());
    // Clearing the choice is a case of its own: Qt refuses to uncheck the checked button of an
    // exclusive group, so a plain setChecked(false) would leave item 5 chosen.
    dialog->Group.SetItemIndex(-1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(dynamic_cast<QRadioButton*>(Native(*dialog).RadioButton(dialog->Group, i))
                         ->isChecked());
    }
    // If a change made by the library came back as an event, it would be taken for something the
    // user typed or clicked.
    EXPECT_THAT(Take(), ::testing::IsEmpty());
}

TEST_F(QtBackendTest, DialogTakesTheKeyboardOnItsFirstControlInTabOrder) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    // The keyboard focus arrives with the window's activation, which is an event, so it has to be
    // delivered before the focus is read.
    Drain();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    auto* count = WidgetOf<QLineEdit>(*dialog, dialog->Count);
    EXPECT_EQ(QApplication::focusWidget(), speed);
    // Tab goes on by tab order: the radio group (one stop), then the countdown box.
    QTest::keyClick(speed, Qt::Key_Tab);
    // No item is chosen in the group, so Tab lands on its first button. The next Tab must leave
    // the group altogether and not step to the second button.
    EXPECT_EQ(QApplication::focusWidget(), Native(*dialog).RadioButton(dialog->Group, 0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), count);
}

// The box with the keyboard as the window appears, or after Tab, has its whole text selected,
// so that typing replaces it; a click into the box only places the caret.
TEST_F(QtBackendTest, TheBoxGivenTheKeyboardHasItsTextSelectedButNotOneClickedInto) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    Drain();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    auto* count = WidgetOf<QLineEdit>(*dialog, dialog->Count);
    ASSERT_EQ(QApplication::focusWidget(), speed);
    // Only a selected "0" makes the "5" typed below come out as "5"; with a bare caret the box
    // would hold "05" or "50".
    EXPECT_EQ(speed->selectedText(), "0");
    (void)Take();
    QTest::keyClicks(speed, "5");
    std::vector<WindowEvent> events = Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::TextEdited);
    EXPECT_EQ(events.back().Text, "5");

    // A point inside the 49 x 37 box. This is the same box that Tab enters at the end of the test,
    // so the two ways in are compared on one widget.
    QTest::mouseClick(count, Qt::LeftButton, Qt::NoModifier, QPoint(40, 18));
    EXPECT_EQ(QApplication::focusWidget(), count);
    EXPECT_FALSE(count->hasSelectedText());
    // Goes back to the radio group, so that the following Tab enters the countdown box afresh, now
    // by keyboard, and must select its whole "120".
    QTest::keyClick(count, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Native(*dialog).RadioButton(dialog->Group, 0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), count);
    EXPECT_EQ(count->selectedText(), count->text());
}

// ---- Input from the dialog -----------------------------------------------------------------

TEST_F(QtBackendTest, TypingReportsTheWholeNewText) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    // The box gets the keyboard with its "0" selected, and typing would replace that. Dropping the
    // selection makes the typed characters come after the "0".
    speed->setFocus();
    speed->end(false); // the caret after the text, nothing selected
    (void)Take();
    QTest::keyClicks(speed, "12");
    std::vector<std::string> texts;
    for (const WindowEvent& e : Take()) {
        if (e.kind == Kind::TextEdited) {
            EXPECT_EQ(e.Control, &dialog->Speed);
            EXPECT_EQ(e.Form, dialog);
            texts.push_back(e.Text);
        }
    }
    // One event for each key, each with the full text and not just the new character: "0" and "1"
    // give "01", then "2" gives "012".
    EXPECT_THAT(texts, ::testing::ElementsAre("01", "012"));
}

TEST_F(QtBackendTest, MaxLengthStopsTypingButNotTheProgramsTexts) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    // Five characters in a box limited to four: text set by the program must arrive uncut.
    dialog->Speed.SetText("1,000");
    EXPECT_EQ(speed->text(), "1,000");
    // Three characters leave room for one more, so of the two keys typed below "4" is taken and
    // "5" is refused. That makes one text event but two key events.
    dialog->Speed.SetText("123");
    speed->setFocus();
    speed->end(false);
    (void)Take();
    QTest::keyClicks(speed, "45");
    EXPECT_EQ(speed->text(), "1234");
    std::vector<std::string> texts;
    int keys = 0;
    for (const WindowEvent& e : Take()) {
        keys += e.kind == Kind::KeyDown ? 1 : 0;
        if (e.kind == Kind::TextEdited) {
            texts.push_back(e.Text);
        }
    }
    EXPECT_THAT(texts, ::testing::ElementsAre("1234"));
    EXPECT_EQ(keys, 2); // the refused key is still a key press
    // Over a selection the typed character replaces it.
    speed->selectAll();
    // The box is full at "1234", yet the key is accepted, because the selected text goes first and
    // leaves room: the length limit must be measured without the selection.
    QTest::keyClicks(speed, "9");
    EXPECT_EQ(speed->text(), "9");
}

TEST_F(QtBackendTest, ArrowKeysInTheBuddyBoxAreReportedForItAndLeftToTheLibrary) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    auto* speed = WidgetOf<QLineEdit>(*dialog, dialog->Speed);
    speed->setFocus();
    (void)Take();
    PressKey(speed, Qt::Key_Up);
    PressKey(speed, Qt::Key_Down, Qt::ShiftModifier);
    const std::vector<WindowEvent> events = Take();
    // Two presses and two releases give two events, so key releases are not reported.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::KeyDown);
    EXPECT_EQ(events[0].Control, &dialog->Speed);
    EXPECT_EQ(events[0].Key, ui::vkUp);
    EXPECT_EQ(events[1].Key, ui::vkDown);
    EXPECT_EQ(events[1].Shift, ui::ssShift);
    // The recorder only stores the events and does not hand them to the form, so the number stays.
    // That shows neither the box nor the backend moves it on its own.
    EXPECT_EQ(speed->text(), "0");
}

TEST_F(QtBackendTest, ClicksOnRadioArrowsAndButtonsAreControlClicks) {
    auto* dialog = app.NewForm<Dialog>();
    dialog->Show();
    ui::qt::QtWindow& native = Native(*dialog);
    struct Case {
        QWidget* Target;
        ui::TControl* Control;
        // What the click must report: the item's index for a radio button, 1 or -1 for the up and
        // down arrows, 0 for a plain button.
        int Value;
    };
    const QList<QToolButton*> arrows =
        native.ControlWidget(dialog->Arrows)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The order in which the two buttons were created is not relied on; the direction of the arrow
    // tells which is which.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = arrows[0]->arrowType() == Qt::UpArrow ? arrows[1] : arrows[0];
    const Case cases[] = {
        {native.RadioButton(dialog->Group, 2), &dialog->Group, 2},
        {native.RadioButton(dialog->Group, 7), &dialog->Group, 7},
        {up, &dialog->Arrows, 1},
        {down, &dialog->Arrows, -1},
        {native.ControlWidget(dialog->Close), &dialog->Close, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->Name + " " + std::to_string(c.Value));
        (void)Take();
        QTest::mouseClick(c.Target, Qt::LeftButton);
        const std::vector<WindowEvent> events = Take();
        // Exactly one event: the mouse press and release on a control must not be reported
        // alongside the click they make.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::ControlClick);
        EXPECT_EQ(events[0].Form, dialog);
        EXPECT_EQ(events[0].Control, c.Control);
        EXPECT_EQ(events[0].Value, c.Value);
    }
}

// ---- The rain window -----------------------------------------------------------------------

TEST_F(QtBackendTest, RainWindowCoversTheScreenWithoutAFrameAndTakesTheKeyboard) {
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    Drain();
    QWidget* w = Native(*rain).Widget();
    const QRect screen = w->screen()->geometry();
    EXPECT_EQ(w->geometry(), screen);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(rain->Surface().Width(), screen.width());
    EXPECT_EQ(rain->Surface().Height(), screen.height());
    // The form has no controls, so the window's widget itself holds the focus. That is why its key
    // events below are expected with a null Control.
    EXPECT_EQ(QApplication::focusWidget(), w);
}

struct KeyCase {
    const char* Name;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
    Qt::Key QtKey;
    Qt::KeyboardModifiers Modifiers;
    // The expected virtual code. For a letter or a digit it is the character itself, in upper
    // case, as 'A' and '7' show.
    std::uint16_t Key;
    ui::TShiftState Shift;
};

class RainKeys : public QtBackendTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RainKeys, KeyPressBecomesKeyDownWithItsVirtualCode) {
    const KeyCase& c = GetParam();
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    (void)Take();
    // The press and its release together must give a single event, the KeyDown.
    PressKey(Native(*rain).Widget(), c.QtKey, c.Modifiers);
    const std::vector<WindowEvent> events = Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::KeyDown);
    EXPECT_EQ(events[0].Form, rain);
    EXPECT_EQ(events[0].Control, nullptr);
    EXPECT_EQ(events[0].Key, c.Key);
    EXPECT_EQ(events[0].Shift, c.Shift);
}

// The keypad is told apart by its modifier alone: Qt::Key_Plus gives 0xBB without it and 0x6B with
// it, and the modifier itself leaves no trace in the shift state. Shift+Tab comes from Qt as
// Key_Backtab and must turn back into vkTab with ssShift. A shifted symbol maps to its key, so the
// exclamation mark becomes '1', and a key with no code of its own gives 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Keys, RainKeys,
    ::testing::Values(
        KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, 'A', 0},
        KeyCase{"CtrlAltLetter", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 'Q',
                ui::ssCtrl | ui::ssAlt},
        KeyCase{"Digit", Qt::Key_7, Qt::NoModifier, '7', 0},
        KeyCase{"KeypadDigit", Qt::Key_5, Qt::KeypadModifier, 0x65, 0},
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, ui::vkTab, 0},
        KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, ui::vkTab, ui::ssShift},
        KeyCase{"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, ui::vkTab, ui::ssCtrl},
        KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, ui::vkReturn, 0},
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, ui::vkEscape, 0},
        KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, ui::vkSpace, 0},
        KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, ui::vkDown, 0},
        KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, ui::vkLeft, 0},
        KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, ui::vkF1, 0},
        KeyCase{"F12", Qt::Key_F12, Qt::NoModifier, 0x7B, 0},
        KeyCase{"ShiftAlone", Qt::Key_Shift, Qt::ShiftModifier, ui::vkShift, ui::ssShift},
        KeyCase{"ControlAlone", Qt::Key_Control, Qt::ControlModifier, 0x11, ui::ssCtrl},
        KeyCase{"ShiftedSymbol", Qt::Key_Exclam, Qt::ShiftModifier, '1', ui::ssShift},
        KeyCase{"Plus", Qt::Key_Plus, Qt::NoModifier, 0xBB, 0},
        KeyCase{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, 0x6B, 0},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, ui::vkReturn, 0},
        KeyCase{"UnknownKey", Qt::Key_LaunchMail, Qt::NoModifier, 0xFF, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.Name); });

TEST_F(QtBackendTest, MouseButtonsAndCloseRequestsReachTheRainWindow) {
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    QWidget* w = Native(*rain).Widget();
    (void)Take();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    // With no point given, QTest clicks the middle of the widget, so only the left click above has
    // coordinates to check.
    QTest::mouseClick(w, Qt::RightButton);
    QTest::mouseClick(w, Qt::MiddleButton);
    EXPECT_FALSE(w->close()); // the library decides; the window stays
    EXPECT_TRUE(w->isVisible());
    const std::vector<WindowEvent> events = Take();
    // Three clicks of two events each, a press and a release, and then one close request.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, Kind::MouseDown);
    EXPECT_EQ(events[0].Button, ui::TMouseButton::mbLeft);
    EXPECT_EQ(events[0].X, 30);
    EXPECT_EQ(events[0].Y, 40);
    EXPECT_EQ(events[1].kind, Kind::MouseUp);
    EXPECT_EQ(events[1].Button, ui::TMouseButton::mbLeft);
    EXPECT_EQ(events[1].X, 30);
    EXPECT_EQ(events[1].Y, 40);
    EXPECT_EQ(events[2].Button, ui::TMouseButton::mbRight);
    EXPECT_EQ(events[3].Button, ui::TMouseButton::mbRight);
    EXPECT_EQ(events[4].Button, ui::TMouseButton::mbMiddle);
    EXPECT_EQ(events[5].Button, ui::TMouseButton::mbMiddle);
    EXPECT_EQ(events[6].kind, Kind::CloseRequest);
    EXPECT_EQ(events[6].Form, rain);
}

// A click on the rain window is the left button's press and its release on the client area:
// the press alone, a release away from the window, or another button click nothing.
TEST_F(QtBackendTest, OnlyALeftPressAndItsReleaseOnTheWindowClickIt) {
    auto* rain = app.NewForm<Rain>();
    int clicks = 0;
    rain->OnClick = [&clicks](ui::TObject*) { ++clicks; };
    rain->Show();
    QWidget* w = Native(*rain).Widget();
    (void)Take();
    // The recorder keeps the events instead of passing them on, so they are handed to the form
    // here, as the library's loop would do. Until this is called no click can be counted.
    const auto deliver = [&] {
        for (const WindowEvent& e : Take()) {
            rain->DispatchInput(e);
        }
    };
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    deliver();
    EXPECT_EQ(clicks, 0) << "the press alone clicked";
    // One pixel away from the press: the release has to be on the window, not on the same spot.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(31, 41));
    deliver();
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    // x is -5, just left of the client area. Qt still sends the release to the window where the
    // button went down, so the form has to check the position itself.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(-5, 40));
    deliver();
    EXPECT_EQ(clicks, 1) << "a release off the window clicked";
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
    deliver();
    EXPECT_EQ(clicks, 1) << "a right click clicked";
}

TEST_F(QtBackendTest, PushedPixelsReachTheScreenAndAnExposeShowsBlack) {
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    Drain();
    const ui::TPixel mint = ui::Rgb(115, 187, 141);
    // The right and bottom edges are outside, so the cell covers columns 40 to 56 and rows 17 to
    // 33. The checks below read its first and last pixel and then the neighbours at 57 and 39,
    // which must still be black.
    rain->Canvas().FillRect({40, 17, 57, 34}, mint);
    rain->FlushPixels(); // the library's push: before any wait, and when a handler ends
    // The screen is read without a Drain() in between, so the push has to put the pixels there by
    // itself and not merely schedule a repaint.
    QImage screen = Screen(*rain);
    EXPECT_EQ(screen.pixelColor(40, 17), Colour(mint));
    EXPECT_EQ(screen.pixelColor(56, 33), Colour(mint));
    EXPECT_EQ(screen.pixelColor(57, 33), Qt::black);
    EXPECT_EQ(screen.pixelColor(39, 17), Qt::black);

    // The system asks for the top-left quarter of the cell again: it turns black there, in
    // the window's surface too, and the rest of the cell stays.
    Native(*rain).Widget()->update(QRect(40, 17, 8, 8));
    // update() only asks for a repaint, which the event loop carries out later. The recorder then
    // passes the expose to the form, which blackens columns 40 to 47 and rows 17 to 24: (47, 24)
    // is the last black pixel and (48, 24) still has the cell's colour.
    Drain();
    screen = Screen(*rain);
    EXPECT_EQ(screen.pixelColor(40, 17), Qt::black);
    EXPECT_EQ(screen.pixelColor(47, 24), Qt::black);
    EXPECT_EQ(screen.pixelColor(48, 24), Colour(mint));
    EXPECT_EQ(rain->Surface().Pixel(40, 17), ui::clBlack);
    EXPECT_EQ(rain->Surface().Pixel(48, 24), mint);

    // A later push of the whole cell brings back only what the surface still holds.
    rain->Canvas().FillRect({100, 0, 101, 1}, mint);
    // Pushes columns 40 to 100 and rows 17 to 33, which takes in the blackened quarter. Since (44,
    // 20) stays black, the expose must have cleared the surface too, and not just the screen.
    Native(*rain).PushPixels({40, 17, 101, 34});
    screen = Screen(*rain);
    EXPECT_EQ(screen.pixelColor(44, 20), Qt::black);
    EXPECT_EQ(screen.pixelColor(50, 30), Colour(mint));
}

// ---- The display's frame ---------------------------------------------------------------------

TEST(FramePeriodTest, OneRefreshOfTheReportedRateOrSixtyHertz) {
    using std::chrono::microseconds;
    struct Case {
        double Hertz;
        ui::Duration Expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto us = [](ui::Duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    // A usable rate gives a million divided by it: 144 Hz is 6944.4 microseconds and 59.94 Hz is
    // 16683.4. Zero, a negative rate, not-a-number and an absurd 1e9 Hz, whose period would be a
    // single nanosecond, all fall back to the default period.
    for (const Case& c : {Case{60.0, ui::DefaultFramePeriod}, Case{144.0, microseconds(6944)},
                          Case{30.0, microseconds(33333)}, Case{59.94, microseconds(16683)},
                          Case{0.0, ui::DefaultFramePeriod}, Case{-60.0, ui::DefaultFramePeriod},
                          Case{nan, ui::DefaultFramePeriod}, Case{1e9, ui::DefaultFramePeriod}}) {
        const auto got = ui::qt::FramePeriodOf(c.Hertz);
        // One microsecond of tolerance covers the fractions that the whole numbers in the table
        // leave out.
        EXPECT_NEAR(us(got), us(c.Expected), 1.0) << c.Hertz << " Hz";
    }
}

TEST_F(QtBackendTest, RainWindowsFrameIsItsScreensRefresh) {
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    Drain();
    const QScreen* screen = Native(*rain).Widget()->screen();
    ASSERT_NE(screen, nullptr);
    // The offscreen platform reports a refresh rate like a real screen; one frame is one
    // period of it.
    ASSERT_GT(screen->refreshRate(), 1.0);
    // The check above keeps this from dividing by zero. At 60 Hz, for example, it gives about
    // 16666.7 microseconds.
    const double expectedUs = 1e6 / screen->refreshRate();
    using Microseconds = std::chrono::duration<double, std::micro>;
    EXPECT_NEAR(Microseconds(Native(*rain).FramePeriod()).count(), expectedUs, 1.0);
}

// ---- Notices and waits ---------------------------------------------------------------------

QMessageBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The cast gives null for windows of other classes. A message box that was closed but not
        // yet deleted is still among the top-level widgets, so it must be visible to count as
        // open.
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

struct NoticeCase {
    const char* Name;
    friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.Name; }
    ui::MessageIcon Icon;
    QMessageBox::Icon Expected;
};

class Notices : public QtBackendTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(Notices, OpenUntilOkIsPressed) {
    const NoticeCase& c = GetParam();
    // Opening does not wait for the answer. The returned object is kept, as it is what tells later
    // whether the box was answered.
    auto notice = backend.OpenNotice({"Il vous manque le fichier Ecran.txt.", "pluie", c.Icon});
    Drain();
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "pluie");
    EXPECT_EQ(box->text(), "Il vous manque le fichier Ecran.txt.");
    EXPECT_EQ(box->icon(), c.Expected);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(notice->Answered());
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    Drain();
    // Answered() has to change only through the click: it was still false above, with the box
    // already on the screen.
    EXPECT_TRUE(notice->Answered());
    EXPECT_EQ(OpenBox(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, Notices,
    ::testing::Values(NoticeCase{"Plain", ui::MessageIcon::None, QMessageBox::NoIcon},
                      NoticeCase{"ErrorBox", ui::MessageIcon::Stop, QMessageBox::Critical}),
    [](const ::testing::TestParamInfo<NoticeCase>& p) { return std::string(p.param.Name); });

TEST_F(QtBackendTest, WaitSleepsUntilItsDeadline) {
    // The backend's own clock, so that the deadline and the wait are measured on the same scale.
    ui::Clock& clock = backend.GetClock();
    const ui::Instant deadline = clock.Now() + std::chrono::milliseconds(40);
    // Nothing else happens meanwhile, so the wait comes back once or twice, not in a spin.
    int returns = 0;
    // The count is only a stop for a wait that comes back at once each time, so that such a fault
    // ends in a failed check below and not in an endless loop.
    while (clock.Now() < deadline && returns < 1000) {
        backend.Wait(deadline, input);
        ++returns;
    }
    EXPECT_GE(clock.Now(), deadline);
    EXPECT_LE(returns, 3);
}

TEST_F(QtBackendTest, WaitWithoutDeadlineReturnsWithInput) {
    auto* rain = app.NewForm<Rain>();
    rain->Show();
    (void)Take();
    QWidget* w = Native(*rain).Widget();
    // Started from a timer so that the key arrives while Wait() is already asleep. postEvent takes
    // the event over and deletes it, hence the new, and giving w as the context cancels the timer
    // if the widget goes first.
    QTimer::singleShot(20, w, [w] {
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
    });
    int returns = 0;
    // A wait may also come back for something that is not recorded, such as a repaint, so it is
    // repeated until an event is there. The limit bounds the number of returns, not the time spent
    // inside one wait.
    while (input.Events.empty() && returns < 100) {
        backend.Wait(std::nullopt, input);
        ++returns;
    }
    ASSERT_EQ(input.Events.size(), 1u);
    EXPECT_EQ(input.Events[0].Key, 'B');
}

TEST_F(QtBackendTest, TimersTickInTheLoopAroundAnOpenNotice) {
    ui::TTimer timer(app, "Timer1");
    int ticks = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&ticks](ui::TObject*) { ++ticks; });
    // Presses OK once the 1 ms timer has ticked a few times under the notice.
    QTimer presser;
    // This is Qt's own timer, independent of the library's, so it can press OK from inside the
    // notice's loop. It does so only once the box is open and the library's timer has ticked five
    // times.
    QObject::connect(&presser, &QTimer::timeout, [&ticks] {
        if (QMessageBox* box = OpenBox(); box != nullptr && ticks >= 5) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    presser.start(5);
    // Returns only after the notice is answered, so the ticks counted by then came while it was
    // open. If the library's timers stood still meanwhile, nothing would press OK and the call
    // would not return.
    ui::ShowMessage("Il manque le fichier Ecran.txt ou il est vide!..");
    presser.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(OpenBox(), nullptr);
}

// The scale a saver draws at: Qt's device pixel ratio rounded as Qt rounds it for the
// program's windows, never below 1.
TEST(WholeScaleTest, NearestWholeNumberAtLeastOne) {
    // Halves go up: 1.49 gives 1, 1.5 gives 2, and 2.5 gives 3, which rules out rounding halves to
    // the even number. Ratios that make no sense, such as zero, a negative number or not-a-number,
    // give 1, so that a size divided or multiplied by the scale stays usable.
    const std::pair<double, int> cases[] = {
        {1.0, 1},
        {1.25, 1},
        {1.49, 1},
        {1.5, 2},
        {2.0, 2},
        {2.5, 3},
        {3.0, 3},
        {0.5, 1},
        {0.0, 1},
        {-2.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& [ratio, scale] : cases) {
        EXPECT_EQ(ui::qt::WholeScale(ratio), scale) << ratio;
    }
}

} // namespace
