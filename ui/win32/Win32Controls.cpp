// The controls of a form as the system's own windows (static texts, edit boxes, the up-down
// control, radio buttons in a group box, owner-drawn glyph buttons): made in tab order, kept
// in step with the library's controls.

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"
#include "ui/win32/Win32Mirror.h"

#include <algorithm>

namespace ui::win32 {

namespace {

// Child window identifiers start above the dialog manager's IDOK and IDCANCEL, which Enter and
// Escape send to a window that has controls.
constexpr int kFirstControlId = 100;

// The up-down control's own range (see BuildControls).
constexpr int kArrowRange = 1'000'000;

HFONT FontOf(const TFont& font, const std::wstring& face) {
    // A negative height asks for the character height (the em square without the leading).
    return CreateFontW(-std::max(1, font.Height), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// A 16-colour-or-better picture as an image list of one image whose background (the colour of
// its bottom-left pixel) is masked out.
HIMAGELIST GlyphList(const TBitmap& glyph) {
    if (glyph.Empty()) {
        return nullptr;
    }
    BITMAPINFO info = TopDownBitmapInfo(glyph.Width(), glyph.Height());
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            out[y * glyph.Width() + x] = glyph.Pixel(x, y) & 0x00FFFFFFu;
        }
    }
    HIMAGELIST list = ImageList_Create(glyph.Width(), glyph.Height(), ILC_COLOR24 | ILC_MASK, 1, 0);
    if (list != nullptr) {
        ImageList_AddMasked(list, bitmap, ColorRefOf(glyph.Pixel(0, glyph.Height() - 1)));
    }
    DeleteObject(bitmap);
    return list;
}

} // namespace

std::wstring TextOf(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

void* Win32Window::ControlHandle(const TControl& control) const {
    for (const auto& m : mirrors_) {
        if (m->Control == &control) {
            return m->Window;
        }
    }
    return nullptr;
}

void* Win32Window::RadioHandle(const TControl& group, int index) const {
    for (const auto& m : mirrors_) {
        if (m->Control == &group && index >= 0 &&
            static_cast<std::size_t>(index) < m->Radios.size()) {
            return m->Radios[static_cast<std::size_t>(index)];
        }
    }
    return nullptr;
}

Win32Window::Mirror* Win32Window::MirrorOf(void* hwnd) const {
    for (const auto& m : mirrors_) {
        if (m->Window == hwnd ||
            std::find(m->Radios.begin(), m->Radios.end(), hwnd) != m->Radios.end()) {
            return m.get();
        }
    }
    return nullptr;
}

TControl* Win32Window::ControlOf(void* hwnd) const {
    Mirror* m = MirrorOf(hwnd);
    return m != nullptr ? m->Control : nullptr;
}

void Win32Window::BuildControls() {
    // The dialog manager moves the focus in the windows' order, so the controls that take the
    // focus are created first, in tab order; the others follow in the form's order.
    std::vector<TControl*> order;
    for (TControl* control : form_.Controls()) {
        if (control->ControlKind() != TControl::Kind::Image) {
            order.push_back(control);
        }
    }
    const auto stop = [](const TControl* c) {
        return c->TabOrder >= 0 && (c->ControlKind() == TControl::Kind::Edit ||
                                    c->ControlKind() == TControl::Kind::RadioGroup);
    };
    std::stable_sort(order.begin(), order.end(), [&](const TControl* a, const TControl* b) {
        if (stop(a) != stop(b)) {
            return stop(a);
        }
        return stop(a) && a->TabOrder < b->TabOrder;
    });

    HWND parent = Hwnd(hwnd_);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    int id = kFirstControlId;
    for (TControl* control : order) {
        auto mirror = std::make_unique<Mirror>();
        mirror->Control = control;
        mirror->Font = FontOf(control->Font, backend_.FontFace());
        const auto create = [&](const wchar_t* cls, DWORD style, DWORD exStyle, int x, int y, int w,
                                int h) {
            HWND child = CreateWindowExW(
                exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(mirror->Font), FALSE);
            return child;
        };
        switch (control->ControlKind()) {
        case TControl::Kind::Label: {
            const auto& label = static_cast<const TLabel&>(*control);
            mirror->Window = create(
                L"STATIC", WS_GROUP | SS_NOPREFIX | (label.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP),
                0, control->Left, control->Top, control->Width, control->Height);
            break;
        }
        case TControl::Kind::Edit: {
            const auto& edit = static_cast<const TEdit&>(*control);
            const DWORD tab = control->TabOrder >= 0 ? WS_TABSTOP : 0;
            mirror->Window = create(L"EDIT", WS_GROUP | tab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                                    control->Left, control->Top, control->Width, control->Height);
            mirror->Background = CreateSolidBrush(ColorRefOf(control->Color.value_or(clWhite)));
            if (edit.MaxLength > 0) {
                // Limits what the user types only; the texts the program sets may be longer.
                SendMessageW(mirror->Window, EM_SETLIMITTEXT, static_cast<WPARAM>(edit.MaxLength),
                             0);
            }
            has_tab_stops_ = has_tab_stops_ || tab != 0;
            break;
        }
        case TControl::Kind::UpDown: {
            const auto& updown = static_cast<const TUpDown&>(*control);
            // Without UDS_ARROWKEYS and UDS_SETBUDDYINT: the library steps the position and
            // writes the box; the control only reports its arrows.
            mirror->Window = create(
                UPDOWN_CLASSW, WS_GROUP | UDS_HOTTRACK | (updown.Thousands ? 0 : UDS_NOTHOUSANDS),
                0, control->Left, control->Top, control->Width, control->Height);
            // The position lives in the library, which keeps it within its bounds. The
            // control's own range is wide and its position in the middle, so that it reports
            // both arrows whatever the library's position is.
            SendMessageW(mirror->Window, UDM_SETRANGE32, static_cast<WPARAM>(-kArrowRange),
                         static_cast<LPARAM>(kArrowRange));
            SendMessageW(mirror->Window, UDM_SETPOS32, 0, 0);
            break;
        }
        case TControl::Kind::RadioGroup: {
            const auto& group = static_cast<const TRadioGroup&>(*control);
            mirror->Window = create(L"BUTTON", WS_GROUP | BS_GROUPBOX, 0, control->Left,
                                    control->Top, control->Width, control->Height);
            // The buttons are the frame's siblings, so that their notifications reach the
            // form and the dialog manager moves between them with the arrow keys. Laid out in
            // columns of equal width below the caption, filled column by column.
            const int count = static_cast<int>(group.Items.size());
            const int columns = std::clamp(group.Columns, 1, std::max(1, count));
            const int rows = std::max(1, (count + columns - 1) / columns);
            const int captionHeight = std::max(1, control->Font.Height);
            const int inside = control->Height - captionHeight - 5;
            const int rowHeight = std::max(1, inside / rows);
            const int top = captionHeight + 1 + (inside % rows) / 2;
            const int columnWidth = std::max(1, (control->Width - 10) / columns);
            for (int i = 0; i < count; ++i) {
                const DWORD first =
                    i == 0 ? WS_GROUP | (control->TabOrder >= 0 ? WS_TABSTOP : 0) : 0;
                HWND radio =
                    create(L"BUTTON", first | BS_AUTORADIOBUTTON, 0,
                           control->Left + 8 + (i / rows) * columnWidth,
                           control->Top + top + (i % rows) * rowHeight, columnWidth, rowHeight);
                mirror->Radios.push_back(radio);
            }
            has_tab_stops_ = has_tab_stops_ || (control->TabOrder >= 0 && count > 0);
            break;
        }
        case TControl::Kind::SpeedButton: {
            const auto& button = static_cast<const TSpeedButton&>(*control);
            mirror->Window = create(L"BUTTON", WS_GROUP | BS_OWNERDRAW, 0, control->Left,
                                    control->Top, control->Width, control->Height);
            mirror->Glyph = GlyphList(button.Glyph);
            break;
        }
        case TControl::Kind::Image:
            break;
        }
        Mirror& m = *mirror;
        mirrors_.push_back(std::move(mirror));
        Update(m);
    }
}

void Win32Window::Update(Mirror& m) {
    if (m.Window == nullptr) {
        return;
    }
    updating_ = true;
    switch (m.Control->ControlKind()) {
    case TControl::Kind::Label:
        SetWindowTextW(m.Window, Wide(static_cast<TLabel&>(*m.Control).Caption).c_str());
        break;
    case TControl::Kind::Edit: {
        const std::wstring text = Wide(static_cast<TEdit&>(*m.Control).Text());
        if (TextOf(m.Window) != text) {
            SetWindowTextW(m.Window, text.c_str());
        }
        break;
    }
    case TControl::Kind::UpDown: {
        auto& updown = static_cast<TUpDown&>(*m.Control);
        if (updown.Associate() != nullptr) {
            if (HWND buddy = Hwnd(ControlHandle(*updown.Associate()))) {
                SendMessageW(m.Window, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
            }
        }
        break;
    }
    case TControl::Kind::RadioGroup: {
        auto& group = static_cast<TRadioGroup&>(*m.Control);
        SetWindowTextW(m.Window, Wide(group.Caption).c_str());
        for (std::size_t i = 0; i < m.Radios.size() && i < group.Items.size(); ++i) {
            SetWindowTextW(m.Radios[i], Wide(group.Items[i]).c_str());
            const bool checked = static_cast<int>(i) == group.ItemIndex();
            SendMessageW(m.Radios[i], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        break;
    }
    case TControl::Kind::SpeedButton:
        SetWindowTextW(m.Window, Wide(static_cast<TSpeedButton&>(*m.Control).Caption).c_str());
        InvalidateRect(m.Window, nullptr, TRUE);
        break;
    case TControl::Kind::Image:
        break;
    }
    updating_ = false;
}

void Win32Window::ControlChanged(TControl& control) {
    for (const auto& m : mirrors_) {
        if (m->Control == &control) {
            Update(*m);
        }
    }
}

void Win32Window::SetHot(void* button, bool hot) {
    Mirror* m = MirrorOf(button);
    if (m == nullptr || m->Control->ControlKind() != TControl::Kind::SpeedButton || m->Hot == hot) {
        return;
    }
    m->Hot = hot;
    if (hot) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m->Window;
        TrackMouseEvent(&track);
    }
    InvalidateRect(m->Window, nullptr, TRUE);
}

} // namespace ui::win32
