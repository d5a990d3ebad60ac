#pragma once
// The controls the program's windows use. Each keeps its state here; a form that has a native
// window mirrors it there (NativeWindow::ControlChanged) and reports what the user does.

#include "ui/Classes.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class TControl : public TComponent {
public:
    enum class Kind { Label, Edit, UpDown, RadioGroup, SpeedButton, Image };

    TControl(TForm& parent, std::string name);
    ~TControl() override;

    virtual Kind ControlKind() const = 0;
    TForm& Parent() const { return parent_; }
    bool HandleAllocated() const { return parent_.HandleAllocated(); }

    // Description properties, set before the window exists.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TFont Font;
    std::optional<TPixel> Color; // background; empty: the parent's
    int TabOrder = -1;           // -1: takes no focus

    // Called once the parent form has its native window, in creation order.
    virtual void HandleCreated() {}
    // Input addressed to this control.
    virtual void UserClick(int /*value*/) {}
    virtual void UserText(const std::string& /*text*/) {}
    virtual void UserKey(std::uint16_t /*key*/, TShiftState /*shift*/) {}

protected:
    // Tells the native mirror that the state changed.
    void Changed();

private:
    TForm& parent_;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::Label; }
    std::string Caption;
    bool WordWrap = false;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::Edit; }

    const std::string& Text() const { return text_; }
    // Fires OnChange only when the text differs, also before the box has a window.
    void SetText(const std::string& text);
    int MaxLength = 0; // 0: no limit; counts characters typed by the user
    TNotifyEvent OnChange;

    void UserText(const std::string& text) override;
    void UserKey(std::uint16_t key, TShiftState shift) override;

    // The up-down control that steps this box with the arrow keys, if any.
    class TUpDown* Buddy = nullptr;

    // Whether the box's whole text is selected, so that what the user types replaces it. The
    // box selects it when it receives the focus other than by a click (from the keyboard, or
    // as its window appears); a click, an edit or a new text clears the selection. A native
    // box keeps its own selection the same way; this one is what typing on the headless
    // backend goes by.
    bool WholeTextSelected() const { return whole_selected_; }
    void SelectAll() { whole_selected_ = true; }
    void ClearSelection() { whole_selected_ = false; }

private:
    std::string text_;
    bool whole_selected_ = false;
};

class TUpDown : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::UpDown; }

    void SetAssociate(TEdit* edit);
    TEdit* Associate() const { return associate_; }
    int Min = 0, Max = 100, Increment = 1;
    bool Thousands = true;
    bool Wrap = false;
    bool ArrowKeys = true;

    // Without a window the value is stored as given. With one it is kept within Min..Max
    // and written into the associated box (digit groups with the locale's separator).
    void SetPosition(int position);
    // With a window, re-reads the box: a whole number within Min..Max becomes the position,
    // any other text leaves the previous one.
    int Position();

    // One arrow step (+1 up, -1 down), as the user's click or arrow key makes it.
    void Step(int direction);

    void HandleCreated() override;
    void UserClick(int value) override { Step(value); }

    // The text the control writes for a value.
    std::string Format(int value) const;

private:
    void WriteBuddy();
    TEdit* associate_ = nullptr;
    int position_ = 0;
};

class TRadioGroup : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::RadioGroup; }

    std::string Caption;
    std::vector<std::string> Items;
    int Columns = 1;
    int ItemIndex() const { return item_index_; }
    // Brought into -1..Items.size()-1.
    void SetItemIndex(int index);
    void UserClick(int value) override { SetItemIndex(value); }

private:
    int item_index_ = -1;
};

class TSpeedButton : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::SpeedButton; }
    std::string Caption;
    TBitmap Glyph; // its bottom-left pixel's colour is drawn transparent
    bool Flat = true;
    TNotifyEvent OnClick;
    void Click();
    void UserClick(int) override { Click(); }
};

// An image component: a holder of a picture. The program's images lie outside the client
// area and are never shown; backends do not mirror them, so an image has no shown size that
// could follow its picture's.
class TImage : public TControl {
public:
    using TControl::TControl;
    Kind ControlKind() const override { return Kind::Image; }
    TPicture Picture;
};

} // namespace ui
