#pragma once
// The settings dialog "Réglages": a resolution preset (the rain's grid), a speed (the rain's
// busy-wait), a countdown that closes it when nobody does, and the settings file. The presets
// and the rules from a stored choice to the rain's grid and speed are settings/Presets.h's.

#include "settings/Presets.h"
#include "settings/SettingsFile.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Timer.h"

#include <cstdint>

class TForm2 : public ui::TForm, private settings::SettingsTarget {
public:
    explicit TForm2(ui::TApplication& app);
    ~TForm2() override;

    // Controls, in the order of the window's description.
    ui::TLabel Label2;
    ui::TEdit Edit1;
    ui::TSpeedButton SpeedButton1;
    ui::TLabel Label1;
    ui::TEdit EDVite;
    ui::TUpDown UpDown1;
    ui::TRadioGroup RadioGroup1;
    ui::TSpeedButton SpeedButton2;
    ui::TTimer Timer1;

    void FormCreate(ui::TObject* Sender);
    void EDViteChange(ui::TObject* Sender);
    void SpeedButton1Click(ui::TObject* Sender);
    void SpeedButton2Click(ui::TObject* Sender);
    void Timer1Timer(ui::TObject* Sender);

private:
    // What the settings file reads and writes through.
    void ShowMessage(const std::string& text) override;
    void Terminate() override;
    void ApplyResolutionIndex(std::int32_t index) override;
    void ApplySpeedPosition(std::int32_t position) override;
    const ui::TFormatSettings& FormatSettings() const override;
};

// The settings window of this run: the modal dialog while it is up, then the hidden instance.
extern TForm2* Form2;
