/*
 * Builds the rain window, seeds its generator, shows the settings dialog and draws one tick of
 * rain at each timer event. The window is itself the RainState, so values written to its fields
 * take effect in the following ticks. A click or a key closes it.
 */
#include "rain/Unit1.h"

#include "assets/Assets.h"
#include "settings/Unit2.h"

TForm1* Form1 = nullptr;

namespace {

void PlaceImage(ui::TImage& image, int left) {
    // The holders lie just above the client area, so they are never seen themselves.
    image.Left = left;
    // With a height of 17, the holder ends exactly at y = 0, where the client area begins.
    image.Top = -17;
    image.Width = 17;
    image.Height = 17;
}

} // namespace

// layers_ binds references to the image lists and pictures, so it must stay declared after them.
// The artwork is loaded later in the body and is seen through the same references.
TForm1::TForm1(ui::TApplication& app)
    : ui::TForm(app, "Form1"), Timer1(app, "Timer1"), Image1(*this, "Image1"),
      Image0(*this, "Image0"), Image2(*this, "Image2"), Image3(*this, "Image3"),
      Image4(*this, "Image4"), Image5(*this, "Image5"), Image6(*this, "Image6"),
      layers_{rain::RainLayer{ImageList1, Image1.Picture, Image4.Picture},
              rain::RainLayer{ImageList2, Image2.Picture, Image5.Picture},
              rain::RainLayer{ImageList3, Image3.Picture, Image6.Picture}} {
    // The stored description, applied in its order: the timer runs from here on.
    Caption = "Form1";
    BorderStyle = ui::TBorderStyle::bsNone;
    BorderIcons = false;
    WindowState = ui::TWindowState::wsMaximized;
    Position = ui::TPosition::poDefault;
    Color = ui::clBlack;
    ClientWidth = 1024;
    ClientHeight = 747;

    Timer1.SetInterval(1);
    Timer1.SetOnTimer([this](ui::TObject* sender) { Timer1Timer(sender); });

    PlaceImage(Image1, 0);
    PlaceImage(Image0, 144);
    Image0.Picture.LoadFromBmp(assets::BlankCell());
    ImageList1.ReadStream(assets::GlyphSet(1));
    ImageList2.ReadStream(assets::GlyphSet(2));
    PlaceImage(Image2, 24);
    PlaceImage(Image3, 48);
    ImageList3.ReadStream(assets::GlyphSet(3));
    PlaceImage(Image4, 72);
    Image4.Picture.LoadFromBmp(assets::HeadSprite(1));
    PlaceImage(Image5, 96);
    Image5.Picture.LoadFromBmp(assets::HeadSprite(2));
    PlaceImage(Image6, 120);
    Image6.Picture.LoadFromBmp(assets::HeadSprite(3));

    OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
    OnClick = [this](ui::TObject* sender) { FormClick(sender); };
    OnKeyDown = [this](ui::TObject* sender, std::uint16_t& key, ui::TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };
}

TForm1::~TForm1() {
    // Another window may have taken the global meanwhile; only its own pointer is cleared.
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::FormCreate(ui::TObject* /*Sender*/) {
    // The seed is the time in seconds, so two windows created within the same second draw the same
    // random sequence.
    generator_ = rain::Lcg(Application().GetClock().WallSeconds());
    ShowSettingsDialog();
    Timer1.SetEnabled(true);
}

void TForm1::ShowSettingsDialog() {
    // Form2 points to the dialog only while it exists; it is reset after FreeForm so that no
    // dangling pointer remains.
    Form2 = Application().NewForm<TForm2>();
    Form2->ShowModal();
    Application().FreeForm(Form2);
    Form2 = nullptr;
}

void TForm1::FormClick(ui::TObject* /*Sender*/) { Close(); }

void TForm1::FormKeyDown(ui::TObject* /*Sender*/, std::uint16_t& /*Key*/,
                         ui::TShiftState /*Shift*/) {
    Close();
}

void TForm1::Timer1Timer(ui::TObject* /*Sender*/) {
    // While ColumnCount and RowCount are still 0, a tick draws just row 0 of column 0, which is
    // the head sprite of each layer in turn.
    rain::DrawTick(Canvas(), layers_, Image0.Picture, *this, generator_);
}
