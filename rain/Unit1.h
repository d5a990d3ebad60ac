#pragma once
// The rain window: a borderless, maximized, black window on which the timer draws the rain.
// It holds the artwork and the rain state, and shows the settings dialog while it is created.

#include "rain/Renderer.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Timer.h"

#include <array>

class TForm1 : public ui::TForm, public rain::RainState {
public:
    explicit TForm1(ui::TApplication& app);
    ~TForm1() override;

    // Components, in the order the window declares them.
    ui::TTimer Timer1;
    ui::TImage Image1;
    ui::TImage Image0;
    ui::TImageList ImageList1;
    ui::TImageList ImageList2;
    ui::TImage Image2;
    ui::TImage Image3;
    ui::TImageList ImageList3;
    ui::TImage Image4;
    ui::TImage Image5;
    ui::TImage Image6;

    void FormCreate(ui::TObject* Sender);
    void FormClick(ui::TObject* Sender);
    void FormKeyDown(ui::TObject* Sender, std::uint16_t& Key, ui::TShiftState Shift);
    void Timer1Timer(ui::TObject* Sender);

protected:
    // Reached by windows that show the same rain without the dialog (the screen saver).
    std::array<rain::RainLayer, 3> layers_;
    rain::Lcg generator_;

private:
    void ShowSettingsDialog();
};

// The rain window of this run; set before its constructor runs, valid until exit.
extern TForm1* Form1;
