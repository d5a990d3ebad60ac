/*
 * Builds the settings dialog in code and connects it to the rain window and to the settings file.
 * Creating the form loads the file, whose reader calls back through the ApplyResolutionIndex and
 * ApplySpeedPosition overrides at the end. Edits then change the spin count in Form1 at once,
 * while the grid waits for the close button, which also writes the file. A timer counts down
 * alongside and closes the window without saving. Form1 must exist before a handler that uses it
 * runs.
 */
#include "settings/Unit2.h"

#include "assets/Assets.h"
#include "rain/Unit1.h"

#include <string>

// Null until a form is stored here, and null again once that form is destroyed.
TForm2* Form2 = nullptr;

namespace {

void Place(ui::TControl& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
}

ui::TFont Font(int height, ui::TPixel colour = ui::clWindowText, bool bold = false) {
    ui::TFont f;
    f.Height = height;
    f.Color = colour;
    f.Bold = bold;
    return f;
}

} // namespace

// The handlers capture this, so the form must stay at its address while its controls can raise
// events.
TForm2::TForm2(ui::TApplication& app)
    : ui::TForm(app, "Form2"), Label2(*this, "Label2"), Edit1(*this, "Edit1"),
      SpeedButton1(*this, "SpeedButton1"), Label1(*this, "Label1"), EDVite(*this, "EDVite"),
      UpDown1(*this, "UpDown1"), RadioGroup1(*this, "RadioGroup1"),
      SpeedButton2(*this, "SpeedButton2"), Timer1(app, "Timer1") {
    Caption = "Réglages";
    BorderStyle = ui::TBorderStyle::bsSingle;
    BorderIcons = false;
    // At the system's default place for a new window, of the designed size.
    Position = ui::TPosition::poDefaultPosOnly;
    ClientWidth = 274;
    ClientHeight = 271;
    Color = ui::clBtnFace;
    // The leading :: reaches the helper above; inside the class, plain Font is the form's own
    // property.
    Font = ::Font(11);

    Place(Label2, 8, 8, 185, 48);
    Label2.Caption = "Vous avez environ:  30 s. avant la fermeture automatique de la fenêtre."
                     "(éventuel ScreenSaver)";
    Label2.Font = ::Font(15, ui::clRed);
    Label2.WordWrap = true;

    Place(Edit1, 216, 20, 49, 37);
    Edit1.SetText("120");
    Edit1.Font = ::Font(24, ui::clRed, true);
    Edit1.Color = ui::clYellow;
    Edit1.TabOrder = 3;
    // Connected after SetText, so the initial "120" cannot reach EDViteChange, which dereferences
    // Form1.
    Edit1.OnChange = [this](ui::TObject* sender) { EDViteChange(sender); };

    Place(SpeedButton1, 8, 60, 257, 25);
    SpeedButton1.Caption = "     Arrêter le compte à rebours";
    SpeedButton1.Font = ::Font(13);
    SpeedButton1.Glyph.LoadFromBmp(assets::KeyGlyph());
    SpeedButton1.OnClick = [this](ui::TObject* sender) { SpeedButton1Click(sender); };

    Place(Label1, 8, 96, 193, 16);
    Label1.Caption = "Entrer la vitesse de défilement ->";
    Label1.Font = ::Font(15, ui::clBlue);

    Place(EDVite, 208, 92, 41, 24);
    EDVite.SetText("0");
    EDVite.Font = ::Font(15, ui::clBlue);
    EDVite.MaxLength = 4;
    EDVite.TabOrder = 0;
    EDVite.OnChange = [this](ui::TObject* sender) { EDViteChange(sender); };

    Place(UpDown1, 249, 92, 16, 24);
    UpDown1.SetAssociate(&EDVite);
    UpDown1.Min = 0;
    UpDown1.Max = 1000;
    UpDown1.Increment = 1;
    // With a one-character separator, 1000 becomes for instance "1'000": exactly the 5 characters
    // that one read of the settings file takes.
    UpDown1.Thousands = true;
    UpDown1.Wrap = false;
    UpDown1.ArrowKeys = true;
    UpDown1.SetPosition(0);
    UpDown1.TabOrder = 1;

    Place(RadioGroup1, 8, 125, 257, 105);
    RadioGroup1.Caption = "Résolutions Moniteurs";
    RadioGroup1.Font = ::Font(13);
    RadioGroup1.Columns = 2;
    // The row number is what the file stores, so reordering the presets changes the meaning of
    // files already saved.
    for (const ResolutionPreset& preset : ResolutionPresets) {
        RadioGroup1.Items.emplace_back(preset.Caption);
    }
    RadioGroup1.SetItemIndex(-1);
    RadioGroup1.TabOrder = 2;

    Place(SpeedButton2, 8, 236, 257, 25);
    SpeedButton2.Caption = "     Fermer la fenêtre";
    SpeedButton2.Font = ::Font(13);
    SpeedButton2.Glyph.LoadFromBmp(assets::DoorGlyph());
    SpeedButton2.OnClick = [this](ui::TObject* sender) { SpeedButton2Click(sender); };

    Timer1.SetInterval(960);
    Timer1.SetOnTimer([this](ui::TObject* sender) { Timer1Timer(sender); });

    OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
}

TForm2::~TForm2() {
    // Destroying another instance leaves the pointer to the current one alone.
    if (Form2 == this) {
        Form2 = nullptr;
    }
}

// A conversion error in the file propagates from here; if the second value caused it, the
// resolution index is already applied.
void TForm2::FormCreate(ui::TObject* /*Sender*/) { settings::ReadSettingsFile(*this); }

// Takes the speed from the up-down position, not from the text, so Sender does not matter and both
// edits can share it.
void TForm2::EDViteChange(ui::TObject* /*Sender*/) {
    Form1->SpinCount = ChoiceOf(RadioGroup1.ItemIndex(), UpDown1.Position()).SpinCount;
}

// The window then stays open until the user closes it.
void TForm2::SpeedButton1Click(ui::TObject* /*Sender*/) { Timer1.SetEnabled(false); }

void TForm2::SpeedButton2Click(ui::TObject* /*Sender*/) {
    const int index = RadioGroup1.ItemIndex();
    // No row selected: the rain keeps the grid it has.
    if (const RainChoice choice = ChoiceOf(index, UpDown1.Position()); choice.Selected) {
        Form1->ColumnCount = choice.Grid.ColumnCount;
        Form1->RowCount = choice.Grid.RowCount;
    }
    // Without a selected row the index is stored as "-1", which loads back as no selection. A
    // failed write shows its own notice and returns, so the window closes either way.
    settings::WriteSettingsFile(*this, index, EDVite.Text());
    Close();
}

// The interval is both the counter and the timer's period, so ticks come faster as it falls: 960
// becomes 959 on the first tick, and the 959th tick reaches 1 and closes the window.
void TForm2::Timer1Timer(ui::TObject* /*Sender*/) {
    const unsigned interval = Timer1.Interval() - 1u;
    Timer1.SetInterval(interval);
    Edit1.SetText(std::to_string(interval));
    if (interval <= 1) {
        // The countdown's grid is a fallback for a rain that has none; a grid the user chose
        // with the close button stays when the hidden instance's countdown ends.
        if (Form1->ColumnCount == 0 && Form1->RowCount == 0) {
            Form1->ColumnCount = CountdownGrid.ColumnCount;
            Form1->RowCount = CountdownGrid.RowCount;
        }
        Close();
    }
}

// The ui:: prefix is needed: an unqualified call would find this method again and recurse without
// end.
void TForm2::ShowMessage(const std::string& text) { ui::ShowMessage(text); }

void TForm2::Terminate() { Application().Terminate(); }

void TForm2::ApplyResolutionIndex(std::int32_t index) { RadioGroup1.SetItemIndex(index); }

void TForm2::ApplySpeedPosition(std::int32_t position) { UpDown1.SetPosition(position); }

// Reading and writing share these formats, so a separator written into the speed text is
// recognised on loading under the same locale.
const ui::TFormatSettings& TForm2::FormatSettings() const { return Application().FormatSettings(); }
