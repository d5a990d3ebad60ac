#pragma once
// The settings dialog "Réglages": a resolution preset (the rain's grid), a speed (the rain's
// busy-wait), a countdown that closes it when nobody does, and the settings file.

#include "settings/SettingsFile.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Timer.h"

#include <array>
#include <cstdint>

struct ResolutionPreset {
    const char* Caption;
    std::int32_t ColumnCount;
    std::int32_t RowCount;
};

// Fixed data, indexed by the radio group's item index; not computed from the captions.
inline constexpr std::array<ResolutionPreset, 8> ResolutionPresets{{
    {"800X600", 40, 35},
    {"1024X768", 51, 45},
    {"1152X864", 57, 60},
    {"1280X768", 64, 45},
    {"1280X960", 64, 56},
    {"1280X1024", 64, 60},
    {"1600X1200", 80, 70},
    {"1680X1050", 96, 70},
}};

// The grid the countdown applies when it ends (the 1024X768 row).
inline constexpr ResolutionPreset CountdownGrid = ResolutionPresets[1];

// The busy-wait count of a speed position: position x 300000, held within the 32-bit range.
std::int32_t SpinCountForSpeed(std::int32_t position);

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
