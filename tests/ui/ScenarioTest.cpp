// Ten virtual minutes of a run shaped like the program's: a 1 ms drawing timer on the main
// window from its creation on, a modal dialog with a shortening countdown shown from the main
// window's creation handler, a second countdown on a window that is never shown, ignored and
// dropped input at scripted instants, one long tick, and a key press that ends the run.

#include "UiTestSupport.h"

#include <gmock/gmock.h>

namespace uitest {
namespace {

using ::testing::ElementsAre;

class CountdownForm : public ui::TForm {
public:
    explicit CountdownForm(ui::TApplication& app) : ui::TForm(app, "Countdown") {
        Caption = "Réglages";
        ClientWidth = 20;
        ClientHeight = 12;
        Edit1.SetText("120");
        Button.OnClick = [this](ui::TObject*) {
            ++ButtonClicks;
            Close();
        };
        OnClick = [this](ui::TObject*) { ++Clicks; };
        Timer1.SetInterval(960);
        Timer1.SetOnTimer([this](ui::TObject*) {
            // One millisecond less after each tick; the end when it reaches 1.
            Timer1.SetInterval(Timer1.Interval() - 1);
            Ticks.push_back(Application().GetClock().Now());
            Edit1.SetText(std::to_string(Timer1.Interval()));
            if (Timer1.Interval() <= 1) {
                ++Ends;
                Close();
            }
        });
    }
    ui::TTimer Timer1{Application(), "Timer1"};
    ui::TEdit Edit1{*this, "Edit1"};
    ui::TSpeedButton Button{*this, "SpeedButton2"};
    std::vector<Instant> Ticks;
    int Ends = 0;
    int Clicks = 0;
    int ButtonClicks = 0;
};

class RainForm;
RainForm* gRain = nullptr;
CountdownForm* gHidden = nullptr;
HeadlessBackend* gBackend = nullptr;

constexpr long long kLongTickAt = 100'000; // ms
constexpr ui::Duration kLongTickFor = 250ms;

class RainForm : public ui::TForm {
public:
    explicit RainForm(ui::TApplication& app) : ui::TForm(app, "Rain") {
        Caption = "Rain";
        WindowState = ui::TWindowState::wsMaximized;
        Color = ui::clBlack;
        ClientWidth = 32;
        ClientHeight = 24;
        Timer1.SetInterval(1);
        Timer1.SetOnTimer([this](ui::TObject*) { Tick(); });
        OnCreate = [this](ui::TObject*) {
            CountdownForm* dialog = Application().NewForm<CountdownForm>();
            Dialog = dialog;
            DialogResult = dialog->ShowModal();
            DialogTicks = dialog->Ticks;
            DialogText = dialog->Edit1.Text();
            Application().FreeForm(dialog);
            Dialog = nullptr;
        };
        OnClick = [this](ui::TObject*) {
            ++Clicks;
            Close();
        };
        OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState) {
            Keys.push_back(key);
            Close();
        };
    }

    // The cell that tick n draws, and its colour.
    static ui::TRect CellOf(long long n) {
        const int x = static_cast<int>(n % 16) * 2;
        const int y = static_cast<int>((n / 16) % 12) * 2;
        return {x, y, x + 2, y + 2};
    }
    static ui::TPixel ColourOf(long long n) {
        return ui::Rgb(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x80);
    }

    ui::TTimer Timer1{Application(), "Timer1"};
    CountdownForm* Dialog = nullptr;
    ui::TModalResult DialogResult = ui::mrNone;
    std::vector<Instant> DialogTicks;
    std::string DialogText;
    long long Ticks = 0;
    long long HiddenTicks = 0;
    long long TicksWithAMainForm = 0;
    Instant LastTick{0};
    bool TwoTicksAtOneInstant = false;
    int Clicks = 0;
    std::vector<std::uint16_t> Keys;

private:
    void Tick() {
        const Instant now = Application().GetClock().Now();
        TwoTicksAtOneInstant = TwoTicksAtOneInstant || (Ticks > 0 && now == LastTick);
        LastTick = now;
        ++Ticks;
        HiddenTicks += Visible() ? 0 : 1;
        TicksWithAMainForm += Application().MainForm() != nullptr ? 1 : 0;
        ui::TBitmap cell(2, 2, ColourOf(Ticks));
        const ui::TRect at = CellOf(Ticks);
        Canvas().Draw(at.Left, at.Top, &cell);
        if (now == Ms(kLongTickAt)) {
            gBackend->Virtual().Advance(kLongTickFor); // a busy wait
        }
    }
};

TEST(ScenarioTest, TenMinutesOfTimersAndInput) {
    HeadlessBackend backend({32, 24});
    ui::TApplication app(backend, "/usr/bin/pluie");
    gRain = nullptr;
    gHidden = nullptr;
    gBackend = &backend;

    backend.At(Ms(5'000), [&] { backend.ClickControl(gRain->Dialog->Button); });
    backend.At(Ms(60'000), [&] { backend.Click(*gRain, 5, 5, ui::TMouseButton::mbRight); });
    backend.At(Ms(120'000), [&] { backend.Key(*gRain, ui::vkTab); });
    backend.At(Ms(180'000), [&] { backend.Key(*gRain, ui::vkTab, ui::ssShift); });
    backend.At(Ms(240'000), [&] { backend.Click(*gRain, 5, 5, ui::TMouseButton::mbMiddle); });
    backend.At(Ms(300'000), [&] {
        backend.Click(*gHidden); // never shown: dropped
        backend.ClickControl(gHidden->Button);
    });
    backend.At(Ms(600'000), [&] { backend.Key(*gRain, 'X', ui::ssCtrl); });

    app.CreateForm(gRain);
    EXPECT_EQ(backend.Virtual().Now(), Ms(5'000)) << "the dialog's loop ran inside the creation";
    app.CreateForm(gHidden);
    app.Run();

    // The run ended on the key press, before any further tick.
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(backend.Virtual().Now(), Ms(600'000));
    EXPECT_THAT(gRain->Keys, ElementsAre(std::uint16_t{'X'}));
    EXPECT_EQ(gRain->Clicks, 0);
    EXPECT_EQ(backend.PendingActions(), 0u);

    // The modal dialog: five countdown ticks, ended by its button with the cancel result.
    EXPECT_EQ(gRain->DialogResult, ui::mrCancel);
    EXPECT_EQ(backend.Windows().front().Caption, "Réglages") << "shown before the main window";
    EXPECT_THAT(ToMs(gRain->DialogTicks), ElementsAre(960, 1'919, 2'877, 3'834, 4'790));
    EXPECT_EQ(gRain->DialogText, "955");

    // The hidden window's countdown ran to its end during the rain, unseen and untouched.
    const std::vector<long long> hidden = ToMs(gHidden->Ticks);
    ASSERT_EQ(hidden.size(), 960u);
    EXPECT_EQ(hidden[0], 5'000 + 960);
    EXPECT_EQ(hidden[958], 5'000 + 461'279);
    EXPECT_EQ(hidden[959], 5'000 + 461'280);
    EXPECT_EQ(gHidden->Timer1.Interval(), 0u);
    EXPECT_FALSE(gHidden->Timer1.Running());
    EXPECT_EQ(gHidden->Ends, 2);
    EXPECT_EQ(gHidden->Edit1.Text(), "0");
    EXPECT_EQ(gHidden->Clicks, 0);
    EXPECT_EQ(gHidden->ButtonClicks, 0);
    EXPECT_EQ(backend.Find(*gHidden), nullptr) << "never given a window";

    // The 1 ms timer ticked at every millisecond except those the long tick took: 1 to 100,000,
    // then 100,250 to 599,999. The first 4,999 came under the dialog, on the hidden window,
    // before it was the main window.
    EXPECT_EQ(gRain->Ticks, 100'000 + (600'000 - 100'250));
    EXPECT_FALSE(gRain->TwoTicksAtOneInstant);
    EXPECT_EQ(gRain->HiddenTicks, 4'999);
    EXPECT_EQ(gRain->TicksWithAMainForm, gRain->Ticks - 4'999);
    EXPECT_EQ(gRain->LastTick, Ms(599'999));

    // The screen shows the maximized window with the last ticks' cells.
    const HeadlessBackend::Window* w = backend.Find(*gRain);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Visible);
    EXPECT_EQ(w->State, ui::ShowState::Maximized);
    ASSERT_EQ(w->Screen.Width(), 32);
    ASSERT_EQ(w->Screen.Height(), 24);
    for (long long n = gRain->Ticks - 191; n <= gRain->Ticks; ++n) {
        const ui::TRect cell = RainForm::CellOf(n);
        ASSERT_EQ(w->Screen.Pixel(cell.Left, cell.Top), RainForm::ColourOf(n)) << n;
        ASSERT_EQ(w->Screen.Pixel(cell.Right - 1, cell.Bottom - 1), RainForm::ColourOf(n)) << n;
    }
}

} // namespace
} // namespace uitest
