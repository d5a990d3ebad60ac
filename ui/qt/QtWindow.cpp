#include "ui/qt/QtWindow.h"

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/qt/KeyMap.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/Widgets.h"
#include "ui/x11/ShmImage.h"

#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ui::qt {

struct QtWindow::Mirror {
    TControl* Control = nullptr;
    QWidget* Widget = nullptr;
    std::vector<QRadioButton*> Radios;
};

namespace {

// The rain's surface is the largest block of a run, taken when its window is shown, after the
// settings dialog has closed. The heap that the dialog's widgets and text layouts let go stays
// with the process unless it is handed back, and would count with the surface in the peak.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The designed font is much narrower than the free sans fonts at the same height; the
// texts keep the widths that the dialog's places were made for by a horizontal squeeze.
constexpr int kFontStretch = 75;

// A glyph with the colour of its bottom-left pixel made transparent.
QPixmap GlyphPixmap(const TBitmap& glyph) {
    if (glyph.Empty()) {
        return {};
    }
    QImage image(glyph.Width(), glyph.Height(), QImage::Format_ARGB32);
    const TPixel transparent = glyph.Pixel(0, glyph.Height() - 1);
    for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x) {
            const TPixel p = glyph.Pixel(x, y);
            image.setPixel(x, y, p == transparent ? 0u : (p | 0xFF000000u));
        }
    }
    return QPixmap::fromImage(image);
}

// Lays the buttons of a radio group out in `columns` columns of equal width, filled column by
// column, in equal rows inside the frame.
void LayoutRadios(QGroupBox& box, const std::vector<QRadioButton*>& radios, int columns) {
    const int count = static_cast<int>(radios.size());
    if (count == 0) {
        return;
    }
    columns = std::clamp(columns, 1, count);
    const int rows = (count + columns - 1) / columns;
    // Inside the frame, below the caption (the style knows where they are).
    const QRect inside = box.contentsRect();
    const int top = inside.top();
    const int rowHeight = std::max(1, inside.height() / rows);
    const int columnWidth = std::max(1, (box.width() - 16) / columns);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        radios[static_cast<std::size_t>(i)]->setGeometry(
            8 + column * columnWidth, top + row * rowHeight, columnWidth, rowHeight);
    }
}

Qt::WindowFlags FlagsOf(const TForm& form) {
    if (form.BorderStyle == TBorderStyle::bsNone) {
        return Qt::Window | Qt::FramelessWindowHint;
    }
    if (!form.BorderIcons) {
        // A title bar without any button.
        return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    }
    return Qt::Window;
}

// The connection to the X server when the program runs on one (null on other platforms).
xcb_connection_t* XConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

Duration FramePeriodOf(double hertz) {
    // Above 1000 Hz is no display's rate but a wrong report.
    if (!std::isfinite(hertz) || hertz < 1.0 || hertz > 1000.0) {
        return DefaultFramePeriod;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / hertz));
}

QtWindow::QtWindow(QtBackend& backend, TForm& form)
    : backend_(backend), form_(form), widget_(std::make_unique<FormWidget>(*this, FlagsOf(form))) {
    widget_->setWindowTitle(Utf8(form.Caption));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ColorOf(form.Color));
    palette.setColor(QPalette::Button, ColorOf(form.Color));
    palette.setColor(QPalette::WindowText, ColorOf(form.Font.Color));
    widget_->setPalette(palette);
    if (form.Cursor == TCursor::crNone) {
        widget_->setCursor(Qt::BlankCursor);
    }
    // The window is never moved: the window manager puts it at its default place for a new
    // window. Its size is the designed client area, or with poDefault the size Qt gives a new
    // window (a maximized one covers its screen either way).
    const bool default_size =
        form.Position == TPosition::poDefault && form.WindowState != TWindowState::wsMaximized;
    const QSize size = default_size
                           ? widget_->size()
                           : QSize(std::max(1, form.ClientWidth), std::max(1, form.ClientHeight));
    if (form.BorderStyle == TBorderStyle::bsSingle) {
        widget_->setFixedSize(size);
    } else {
        widget_->resize(size);
    }
    BuildControls();
    BuildTabChain();
    // A window that shows no controls (the rain) is painted straight from the surface, held in an
    // image that the X server shares: one copy of its pixels, and a push is one request.
    // Dialogs keep Qt's painting, which their controls need; so does a screen at a scale above
    // 1, where Qt draws each of the surface's pixels as a square of device pixels and the
    // shared image, which holds device pixels, would fill only part of the window.
    const bool shows_controls = std::any_of(mirrors_.begin(), mirrors_.end(), [](const auto& m) {
        return m.second->Widget != nullptr;
    });
    const QScreen* screen =
        widget_->screen() != nullptr ? widget_->screen() : QGuiApplication::primaryScreen();
    const bool unscaled = screen == nullptr || screen->devicePixelRatio() == 1.0;
    if (!shows_controls && unscaled && x11::ShmImage::Available(XConnection())) {
        widget_->setAttribute(Qt::WA_NativeWindow);
        widget_->SetPaintedDirectly(true);
    }
    backend_.Watch(*widget_, [this] { DestroyedByOthers(); });
}

QtWindow::~QtWindow() {
    backend_.Unwatch(*widget_);
}

void QtWindow::DestroyedByOthers() {
    // As a close request would: the dialog ends, the main window ends the program. The window
    // gets no pixels from now on; Qt still holds it until the library lets the form go.
    destroyed_by_others_ = true;
    Queue(WindowEvent::CloseRequest(form_));
}

QWidget* QtWindow::Widget() const {
    return widget_.get();
}

QWidget* QtWindow::ControlWidget(const TControl& control) const {
    auto it = mirrors_.find(&control);
    return it == mirrors_.end() ? nullptr : it->second->Widget;
}

QWidget* QtWindow::RadioButton(const TControl& group, int index) const {
    auto it = mirrors_.find(&group);
    if (it == mirrors_.end() || index < 0 ||
        static_cast<std::size_t>(index) >= it->second->Radios.size()) {
        return nullptr;
    }
    return it->second->Radios[static_cast<std::size_t>(index)];
}

void QtWindow::BuildControls() {
    FormWidget* parent = widget_.get();
    for (TControl* control : form_.Controls()) {
        auto mirror = std::make_unique<Mirror>();
        mirror->Control = control;
        QFont font(Utf8(backend_.FontFamily()));
        font.setPixelSize(std::max(1, control->Font.Height));
        font.setBold(control->Font.Bold);
        font.setStretch(kFontStretch);
        QPalette palette = parent->palette();
        palette.setColor(QPalette::WindowText, ColorOf(control->Font.Color));
        palette.setColor(QPalette::ButtonText, ColorOf(control->Font.Color));
        palette.setColor(QPalette::Text, ColorOf(control->Font.Color));

        switch (control->ControlKind()) {
        case TControl::Kind::Label: {
            auto& label = static_cast<TLabel&>(*control);
            auto* widget = new LabelWidget(parent);
            widget->setTextFormat(Qt::PlainText);
            widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget->setWordWrap(label.WordWrap);
            mirror->Widget = widget;
            break;
        }
        case TControl::Kind::Edit: {
            auto& edit = static_cast<TEdit&>(*control);
            auto* widget = new QLineEdit(parent);
            palette.setColor(QPalette::Base, ColorOf(control->Color.value_or(clWhite)));
            widget->installEventFilter(new KeyFilter(*this, edit, widget));
            QObject::connect(widget, &QLineEdit::textEdited, widget,
                             [this, &edit](const QString& text) {
                                 Queue(WindowEvent::TextEdited(edit, text.toStdString()));
                             });
            mirror->Widget = widget;
            break;
        }
        case TControl::Kind::UpDown: {
            auto* widget = new QWidget(parent);
            const int half = control->Height / 2;
            for (int direction : {1, -1}) {
                auto* arrow = new QToolButton(widget);
                arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
                arrow->setFocusPolicy(Qt::NoFocus);
                arrow->setAutoRepeat(true);
                if (direction > 0) {
                    arrow->setGeometry(0, 0, control->Width, half);
                } else {
                    arrow->setGeometry(0, half, control->Width, control->Height - half);
                }
                QObject::connect(arrow, &QToolButton::clicked, arrow, [this, control, direction] {
                    Queue(WindowEvent::ControlClick(*control, direction));
                });
            }
            mirror->Widget = widget;
            break;
        }
        case TControl::Kind::RadioGroup: {
            auto* widget = new QGroupBox(parent);
            mirror->Widget = widget;
            break;
        }
        case TControl::Kind::SpeedButton: {
            auto& button = static_cast<TSpeedButton&>(*control);
            auto* widget = new GlyphButton(parent);
            QObject::connect(widget, &QAbstractButton::clicked, widget,
                             [this, &button] { Queue(WindowEvent::ControlClick(button)); });
            mirror->Widget = widget;
            break;
        }
        case TControl::Kind::Image:
            // Images only hold pictures; they are never shown.
            break;
        }
        if (mirror->Widget != nullptr) {
            mirror->Widget->setGeometry(control->Left, control->Top, control->Width,
                                        control->Height);
            mirror->Widget->setFont(font);
            mirror->Widget->setPalette(palette);
            if (control->Color && control->ControlKind() != TControl::Kind::Edit) {
                mirror->Widget->setAutoFillBackground(true);
                QPalette filled = mirror->Widget->palette();
                filled.setColor(QPalette::Window, ColorOf(*control->Color));
                mirror->Widget->setPalette(filled);
            }
        }
        Mirror& m = *mirror;
        mirrors_.emplace(control, std::move(mirror));
        Update(m);
    }
}

void QtWindow::BuildTabChain() {
    std::vector<std::pair<int, std::vector<QWidget*>>> stops;
    for (TControl* control : form_.Controls()) {
        if (control->TabOrder < 0) {
            continue;
        }
        const Mirror& m = *mirrors_.at(control);
        std::vector<QWidget*> widgets;
        if (control->ControlKind() == TControl::Kind::Edit) {
            widgets.push_back(m.Widget);
        } else if (control->ControlKind() == TControl::Kind::RadioGroup) {
            widgets.assign(m.Radios.begin(), m.Radios.end());
        }
        if (!widgets.empty()) {
            stops.emplace_back(control->TabOrder, std::move(widgets));
        }
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    tab_chain_.clear();
    for (const auto& stop : stops) {
        tab_chain_.insert(tab_chain_.end(), stop.second.begin(), stop.second.end());
    }
    for (std::size_t i = 1; i < tab_chain_.size(); ++i) {
        QWidget::setTabOrder(tab_chain_[i - 1], tab_chain_[i]);
    }
}

void QtWindow::Update(Mirror& m) {
    if (m.Widget == nullptr) {
        return;
    }
    const QSignalBlocker blocker(m.Widget);
    switch (m.Control->ControlKind()) {
    case TControl::Kind::Label:
        static_cast<QLabel*>(m.Widget)->setText(Utf8(static_cast<TLabel&>(*m.Control).Caption));
        break;
    case TControl::Kind::Edit: {
        auto* line = static_cast<QLineEdit*>(m.Widget);
        const QString text = Utf8(static_cast<TEdit&>(*m.Control).Text());
        if (line->text() != text) {
            line->setText(text);
        }
        break;
    }
    case TControl::Kind::RadioGroup: {
        auto& group = static_cast<TRadioGroup&>(*m.Control);
        auto* box = static_cast<QGroupBox*>(m.Widget);
        box->setTitle(Utf8(group.Caption));
        if (m.Radios.size() != group.Items.size()) {
            for (QRadioButton* radio : m.Radios) {
                delete radio;
            }
            m.Radios.clear();
            for (std::size_t i = 0; i < group.Items.size(); ++i) {
                auto* radio = new QRadioButton(box);
                const int index = static_cast<int>(i);
                QObject::connect(radio, &QRadioButton::toggled, radio,
                                 [this, &group, index](bool on) {
                                     if (on) {
                                         Queue(WindowEvent::ControlClick(group, index));
                                     }
                                 });
                radio->installEventFilter(new KeyFilter(*this, group, radio));
                radio->show();
                m.Radios.push_back(radio);
            }
            LayoutRadios(*box, m.Radios, group.Columns);
        }
        // Checking one button of the exclusive set unchecks another: no signal from any.
        for (QRadioButton* radio : m.Radios) {
            radio->blockSignals(true);
        }
        const int index = group.ItemIndex();
        for (std::size_t i = 0; i < m.Radios.size(); ++i) {
            QRadioButton* radio = m.Radios[i];
            radio->setText(Utf8(group.Items[i]));
            if (static_cast<int>(i) == index) {
                radio->setChecked(true);
            } else if (radio->isChecked()) {
                // Unchecking the checked button of an exclusive set needs exclusivity off.
                radio->setAutoExclusive(false);
                radio->setChecked(false);
                radio->setAutoExclusive(true);
            }
        }
        // The group is one tab stop: its checked button, or its first when none is.
        const std::size_t stop = index >= 0 ? static_cast<std::size_t>(index) : 0;
        for (std::size_t i = 0; i < m.Radios.size(); ++i) {
            m.Radios[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
            m.Radios[i]->blockSignals(false);
        }
        break;
    }
    case TControl::Kind::SpeedButton: {
        auto& button = static_cast<TSpeedButton&>(*m.Control);
        auto* widget = static_cast<GlyphButton*>(m.Widget);
        widget->setText(Utf8(button.Caption));
        widget->SetGlyph(GlyphPixmap(button.Glyph));
        widget->SetFlat(button.Flat);
        break;
    }
    case TControl::Kind::UpDown:
    case TControl::Kind::Image:
        break;
    }
}

void QtWindow::Show(ShowState state) {
    widget_->setWindowTitle(Utf8(form_.Caption));
    switch (state) {
    case ShowState::Maximized: {
        // Covers the screen also when no window manager acts on the full-screen request.
        QScreen* screen =
            widget_->screen() != nullptr ? widget_->screen() : QGuiApplication::primaryScreen();
        widget_->setGeometry(screen->geometry());
        widget_->showFullScreen();
        break;
    }
    case ShowState::Minimized:
        widget_->showMinimized();
        return; // shown without taking the keyboard
    case ShowState::Normal:
        widget_->show();
        break;
    }
    // Takes the keyboard, also without a window manager to give it.
    widget_->raise();
    widget_->activateWindow();
    // The first control in tab order gets the focus; in a radio group, its tab stop.
    QWidget* first = widget_.get();
    for (QWidget* w : tab_chain_) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            first = w;
            break;
        }
    }
    first->setFocus(Qt::ActiveWindowFocusReason);
    // An edit box that gets the keyboard as its window appears has its whole text selected,
    // so that typing replaces it. (Qt selects it by itself only for Tab and Shift+Tab; a click
    // places the caret.)
    if (auto* box = qobject_cast<QLineEdit*>(first)) {
        box->selectAll();
    }
    // A window destroyed while hidden cannot come back: the close request goes again, now
    // that the library holds the form as shown.
    if (destroyed_by_others_) {
        Queue(WindowEvent::CloseRequest(form_));
    }
}

void QtWindow::Hide() {
    widget_->hide();
}

void QtWindow::SetEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}

TSize QtWindow::ClientSize() const {
    return {widget_->width(), widget_->height()};
}

std::shared_ptr<TPixel[]> QtWindow::SurfaceMemory(TSize size) {
    image_.reset();
    if (widget_->PaintedDirectly()) {
        GiveBackFreedMemory();
        image_ = x11::ShmImage::Create(XConnection(), static_cast<std::uint32_t>(widget_->winId()),
                                       size);
        if (image_ == nullptr) {
            // The server cannot share the image (another machine's display, a visual of
            // another layout): Qt paints the window from the surface's own pixels.
            widget_->SetPaintedDirectly(false);
            return nullptr;
        }
        return image_->Memory();
    }
    return nullptr;
}

bool QtWindow::PaintsFromImage() const {
    const TBitmap& surface = form_.Surface();
    return image_ != nullptr && surface.Width() == image_->Size().Width &&
           surface.Height() == image_->Size().Height && !surface.Empty() &&
           surface.ScanLine(0) == image_->Memory().get();
}

void QtWindow::PushPixels(const TRect& area) {
    if (!widget_->isVisible() || area.IsEmpty() || destroyed_by_others_) {
        return;
    }
    if (widget_->PaintedDirectly()) {
        if (PaintsFromImage()) {
            image_->Put(area);
            return;
        }
        // The surface left the image (it was given another size): back to Qt's painting.
        image_.reset();
        widget_->SetPaintedDirectly(false);
    }
    widget_->Push(QRect(area.Left, area.Top, area.Width(), area.Height()));
}

Duration QtWindow::FramePeriod() const {
    const QScreen* screen =
        widget_->screen() != nullptr ? widget_->screen() : QGuiApplication::primaryScreen();
    return FramePeriodOf(screen != nullptr ? screen->refreshRate() : 0.0);
}

void QtWindow::ControlChanged(TControl& control) {
    auto it = mirrors_.find(&control);
    if (it != mirrors_.end()) {
        Update(*it->second);
    }
}

bool QtWindow::ControlKey(TControl& control, const QKeyEvent& event) {
    const std::uint16_t key = VirtualKey(event);
    Queue(WindowEvent::KeyDown(control, key, ShiftStateOf(event)));
    if (control.ControlKind() != TControl::Kind::Edit) {
        return false;
    }
    auto& edit = static_cast<TEdit&>(control);
    // The arrow keys of a box with an up-down control step it (in the library); the box
    // itself must not act on them.
    if (edit.Buddy != nullptr && (key == vkUp || key == vkDown)) {
        return true;
    }
    // MaxLength limits what the user types, not the texts the program puts in the box (the
    // up-down control may write "1,000" into a box of 4), so QLineEdit's own limit, which
    // also cuts programmatic texts, is not used. A paste past the limit is cut by the library.
    const QString typed = event.text();
    if (edit.MaxLength > 0 && !typed.isEmpty() && typed.at(0).isPrint()) {
        const auto* line = static_cast<const QLineEdit*>(ControlWidget(control));
        const qsizetype after = line->text().size() - line->selectedText().size() + typed.size();
        if (after > edit.MaxLength) {
            return true;
        }
    }
    return false;
}

void QtWindow::Queue(WindowEvent event) {
    backend_.Queue(std::move(event));
}

} // namespace ui::qt
