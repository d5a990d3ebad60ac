#include "ui/Controls.h"

#include "ui/Utf8.h"

#include <algorithm>
#include <charconv>

namespace ui {

TControl::TControl(TForm& parent, std::string name) : TComponent(std::move(name)), parent_(parent) {
    parent_.AddControl(*this);
}

TControl::~TControl() {
    parent_.RemoveControl(*this);
}

void TControl::Changed() {
    if (NativeWindow* native = parent_.Native()) {
        native->ControlChanged(*this);
    }
}

void TEdit::SetText(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    whole_selected_ = false;
    Changed();
    if (OnChange) {
        OnChange(this);
    }
}

void TEdit::UserText(const std::string& text) {
    whole_selected_ = false;
    // The box takes no more typed characters than MaxLength. What the user added is the part
    // of the new text between what it shares with the old one at either end; of it, only as
    // many characters are kept as the rest leaves room for. So a text that the program set
    // longer than the limit can be shortened but not lengthened.
    const auto limit = static_cast<std::size_t>(MaxLength);
    if (MaxLength <= 0 || Utf8Length(text) <= limit) {
        SetText(text);
        return;
    }
    std::size_t head = 0;
    while (head < text_.size() && head < text.size() && text_[head] == text[head]) {
        ++head;
    }
    while (head > 0 && IsUtf8Continuation(text[head])) {
        --head;
    }
    std::size_t tail = 0;
    while (tail < text_.size() - head && tail < text.size() - head &&
           text_[text_.size() - 1 - tail] == text[text.size() - 1 - tail]) {
        ++tail;
    }
    while (tail > 0 && IsUtf8Continuation(text[text.size() - tail])) {
        --tail;
    }
    const std::string before = text.substr(0, head);
    const std::string after = text.substr(text.size() - tail);
    const std::size_t kept = Utf8Length(before) + Utf8Length(after);
    const std::string added = text.substr(head, text.size() - head - tail);
    SetText(before + std::string(Utf8Prefix(added, kept < limit ? limit - kept : 0)) + after);
    Changed(); // the native box may hold more than the library kept
}

void TEdit::UserKey(std::uint16_t key, TShiftState /*shift*/) {
    if (Buddy != nullptr && Buddy->ArrowKeys && (key == vkUp || key == vkDown)) {
        Buddy->Step(key == vkUp ? 1 : -1);
    }
}

void TUpDown::SetAssociate(TEdit* edit) {
    if (associate_ != nullptr) {
        associate_->Buddy = nullptr;
    }
    associate_ = edit;
    if (associate_ != nullptr) {
        associate_->Buddy = this;
    }
}

std::string TUpDown::Format(int value) const {
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out;
    if (Thousands) {
        const std::string& sep = Parent().Application().FormatSettings().ThousandSeparator;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) {
                out += sep;
            }
            out += digits[i];
        }
    } else {
        out = digits;
    }
    return value < 0 ? "-" + out : out;
}

void TUpDown::WriteBuddy() {
    if (associate_ != nullptr) {
        associate_->SetText(Format(position_));
    }
}

void TUpDown::SetPosition(int position) {
    position_ = position;
    if (HandleAllocated()) {
        position_ = std::clamp(position_, Min, Max);
        Changed();
        WriteBuddy();
    }
}

int TUpDown::Position() {
    if (HandleAllocated() && associate_ != nullptr) {
        // The box's text without digit-group separators, as a whole number within Min..Max.
        std::string text = associate_->Text();
        const std::string& sep = Parent().Application().FormatSettings().ThousandSeparator;
        if (Thousands && !sep.empty()) {
            for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep)) {
                text.erase(at, sep.size());
            }
        }
        int value = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (first != last && *first == '+') {
            ++first;
        }
        auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last && first != last && value >= Min && value <= Max) {
            position_ = value;
        }
    }
    return position_;
}

void TUpDown::Step(int direction) {
    int value = Position() + direction * Increment;
    if (value > Max) {
        value = Wrap ? Min : Max;
    } else if (value < Min) {
        value = Wrap ? Max : Min;
    }
    SetPosition(value);
}

void TUpDown::HandleCreated() {
    // The control now shows the stored position: kept within range and written into the box.
    SetPosition(position_);
}

void TRadioGroup::SetItemIndex(int index) {
    const int last = static_cast<int>(Items.size()) - 1;
    index = std::clamp(index, -1, std::max(last, -1));
    if (index != item_index_) {
        item_index_ = index;
        Changed();
    }
}

void TSpeedButton::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

} // namespace ui
