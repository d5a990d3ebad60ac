#include "ui/qt/QtBackend.h"

#include "ui/Controls.h"
#include "ui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace ui::qt {

namespace {

// The designed font is much narrower than the free sans fonts at the same height; the
// texts keep the widths that the dialog's places were made for by a horizontal squeeze.
constexpr int kFontStretch = 75;

QColor ColorOf(TPixel p) {
    return QColor(RedOf(p), GreenOf(p), BlueOf(p));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

// A flat button: no frame until the mouse is over it, sunken while pressed; its glyph left
// of its caption, 4 pixels apart, the pair centred.
class GlyphButton final : public QAbstractButton {
public:
    explicit GlyphButton(QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }
    void SetGlyph(QPixmap glyph) {
        glyph_ = std::move(glyph);
        update();
    }
    const QPixmap& Glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool down = isDown();
        if (down) {
            qDrawShadePanel(&p, rect(), palette(), true, 1);
        } else if (underMouse() && isEnabled()) {
            qDrawShadePanel(&p, rect(), palette(), false, 1);
        }
        const QFontMetrics metrics(font());
        const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
        const int glyphWidth = glyph_.isNull() ? 0 : glyph_.width();
        const int gap = glyphWidth > 0 && textWidth > 0 ? 4 : 0;
        const int shift = down ? 1 : 0;
        int x = (width() - (glyphWidth + gap + textWidth)) / 2 + shift;
        if (glyphWidth > 0) {
            p.drawPixmap(x, (height() - glyph_.height()) / 2 + shift, glyph_);
            x += glyphWidth + gap;
        }
        if (textWidth > 0) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(QRect(x, shift, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text());
        }
    }

private:
    QPixmap glyph_;
};

// The lines of a word-wrapped text: broken at spaces only (the space at a break is dropped),
// a word wider than the line stands alone on its line.
QStringList WrappedLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        qsizetype at = 0;
        while (at <= paragraph.size()) {
            qsizetype end = paragraph.indexOf(QLatin1Char(' '), at);
            if (end < 0) {
                end = paragraph.size();
            }
            const QString word = paragraph.mid(at, end - at);
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines.append(line);
                line = word;
            } else {
                line = longer;
            }
            at = end + 1;
        }
        lines.append(line);
    }
    return lines;
}

// A static text. A word-wrapped one is laid out in lines one pixel taller than the font's
// character height, as the dialog was designed, rather than at the substitute font's own
// (larger) line spacing.
class LabelWidget final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!wordWrap()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const int step = std::max(1, font().pixelSize() + 1);
        int top = 0;
        for (const QString& line : WrappedLines(text(), metrics, width())) {
            p.drawText(0, top + metrics.ascent(), line);
            top += step;
        }
    }
};

// Reports the key presses of a control's widget before the widget handles them.
class KeyFilter final : public QObject {
public:
    KeyFilter(QtWindow& window, TControl& control, QObject* parent)
        : QObject(parent), window_(window), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            return window_.ControlKey(control_, *static_cast<QKeyEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtWindow& window_;
    TControl& control_;
};

} // namespace

// ---- Keys ----------------------------------------------------------------------------------

std::uint16_t VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<std::uint16_t>(key);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<std::uint16_t>(keypad ? 0x60 + (key - Qt::Key_0) : key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Meta:
        return 0x5B;
    case Qt::Key_Menu:
        return 0x5D;
    case Qt::Key_NumLock:
        return 0x90;
    case Qt::Key_ScrollLock:
        return 0x91;
    case Qt::Key_Asterisk:
        return keypad ? 0x6A : '8';
    case Qt::Key_Plus:
        return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus:
        return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period:
        return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash:
        return keypad ? 0x6F : 0xBF;
    // Shifted symbols of the US layout are reported as the key that makes them.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Equal:
        return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    default:
        // Every key press counts, also one that has no code of its own here.
        return 0xFF;
    }
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
    TShiftState shift = 0;
    // Qt leaves a modifier key's own modifier out of its press; the key is held all the same.
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    if ((mods & Qt::ShiftModifier) != 0 || key == Qt::Key_Backtab || key == Qt::Key_Shift) {
        shift |= ssShift;
    }
    if ((mods & Qt::ControlModifier) != 0 || key == Qt::Key_Control) {
        shift |= ssCtrl;
    }
    if ((mods & Qt::AltModifier) != 0 || key == Qt::Key_Alt) {
        shift |= ssAlt;
    }
    return shift;
}

// ---- The form's widget ---------------------------------------------------------------------

class FormWidget final : public QWidget {
public:
    FormWidget(QtWindow& owner, Qt::WindowFlags flags) : QWidget(nullptr, flags), owner_(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Paints `area` from the surface now; the rest of the widget is left as it is.
    void Push(const QRect& area) {
        push_area_ = area;
        pushing_ = true;
        repaint(area);
        pushing_ = false;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        TForm& form = owner_.Form();
        TBitmap& surface = form.Surface();
        const QRect bounds(0, 0, surface.Width(), surface.Height());
        // What the system asked to repaint shows the background, in the surface too.
        QRegion system = event->region();
        if (pushing_) {
            system -= push_area_;
        }
        for (const QRect& r : system) {
            const QRect clear = r.intersected(bounds);
            for (int y = clear.top(); y <= clear.bottom(); ++y) {
                std::fill(surface.ScanLine(y) + clear.left(),
                          surface.ScanLine(y) + clear.right() + 1, form.Color);
            }
        }
        QPainter p(this);
        const QRect area = event->rect();
        if (!surface.Empty()) {
            const QImage image(reinterpret_cast<const uchar*>(surface.ScanLine(0)), surface.Width(),
                               surface.Height(), static_cast<qsizetype>(surface.Width()) * 4,
                               QImage::Format_RGB32);
            const QRect inside = area.intersected(bounds);
            if (!inside.isEmpty()) {
                p.drawImage(inside.topLeft(), image, inside);
            }
        }
        // A window larger than the surface (a window manager may make it so) shows its
        // background colour beyond it.
        const QRegion outside = QRegion(area) - QRegion(bounds);
        for (const QRect& r : outside) {
            p.fillRect(r, ColorOf(form.Color));
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            // Keys of a focused control come here only when the control left them; its filter
            // has reported them already. Tab moves the focus only between controls: a form
            // without any gets it as a key like the others.
            QWidget* focus = focusWidget();
            if (focus != nullptr && focus != this) {
                return QWidget::event(event);
            }
            auto* key = static_cast<QKeyEvent*>(event);
            InputEvent e;
            e.kind = InputEvent::Kind::KeyDown;
            e.Form = &owner_.Form();
            e.Key = VirtualKey(*key);
            e.Shift = ShiftStateOf(*key);
            owner_.Queue(std::move(e));
            if (owner_.HasFocusChain() &&
                (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                return QWidget::event(event);
            }
            key->accept();
            return true;
        }
        return QWidget::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        InputEvent e;
        e.kind = InputEvent::Kind::MouseClick;
        e.Form = &owner_.Form();
        switch (event->button()) {
        case Qt::LeftButton:
            e.Button = TMouseButton::mbLeft;
            break;
        case Qt::RightButton:
            e.Button = TMouseButton::mbRight;
            break;
        case Qt::MiddleButton:
            e.Button = TMouseButton::mbMiddle;
            break;
        default:
            return;
        }
        const QPoint at = event->position().toPoint();
        e.X = at.x();
        e.Y = at.y();
        owner_.Queue(std::move(e));
    }

    void closeEvent(QCloseEvent* event) override {
        // The library decides what closing means (a modal dialog ends, the main window ends
        // the program); the window stays until it says so.
        event->ignore();
        InputEvent e;
        e.kind = InputEvent::Kind::CloseRequest;
        e.Form = &owner_.Form();
        owner_.Queue(std::move(e));
    }

private:
    QtWindow& owner_;
    bool pushing_ = false;
    QRect push_area_;
};

// ---- One form's window ---------------------------------------------------------------------

struct QtWindow::Mirror {
    TControl* Control = nullptr;
    QWidget* Widget = nullptr;
    std::vector<QRadioButton*> Radios;
};

namespace {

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

} // namespace

QtWindow::QtWindow(QtBackend& backend, TForm& form)
    : backend_(backend), form_(form), widget_(std::make_unique<FormWidget>(*this, FlagsOf(form))) {
    widget_->setWindowTitle(Utf8(form.Caption));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ColorOf(form.Color));
    palette.setColor(QPalette::Button, ColorOf(form.Color));
    palette.setColor(QPalette::WindowText, ColorOf(form.Font.Color));
    widget_->setPalette(palette);
    if (form.BorderStyle == TBorderStyle::bsSingle) {
        widget_->setFixedSize(form.ClientWidth, form.ClientHeight);
    } else {
        widget_->resize(std::max(1, form.ClientWidth), std::max(1, form.ClientHeight));
    }
    BuildControls();
    BuildTabChain();
}

QtWindow::~QtWindow() = default;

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
                                 InputEvent e;
                                 e.kind = InputEvent::Kind::TextEdited;
                                 e.Form = &form_;
                                 e.Control = &edit;
                                 e.Text = text.toStdString();
                                 Queue(std::move(e));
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
                    InputEvent e;
                    e.kind = InputEvent::Kind::ControlClick;
                    e.Form = &form_;
                    e.Control = control;
                    e.Value = direction;
                    Queue(std::move(e));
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
            QObject::connect(widget, &QAbstractButton::clicked, widget, [this, &button] {
                InputEvent e;
                e.kind = InputEvent::Kind::ControlClick;
                e.Form = &form_;
                e.Control = &button;
                Queue(std::move(e));
            });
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
                                         InputEvent e;
                                         e.kind = InputEvent::Kind::ControlClick;
                                         e.Form = &form_;
                                         e.Control = &group;
                                         e.Value = index;
                                         Queue(std::move(e));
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

void QtWindow::PushPixels(const TRect& area) {
    if (!widget_->isVisible() || area.IsEmpty()) {
        return;
    }
    widget_->Push(QRect(area.Left, area.Top, area.Width(), area.Height()));
}

void QtWindow::ControlChanged(TControl& control) {
    auto it = mirrors_.find(&control);
    if (it != mirrors_.end()) {
        Update(*it->second);
    }
}

bool QtWindow::ControlKey(TControl& control, const QKeyEvent& event) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.Form = &form_;
    e.Control = &control;
    e.Key = VirtualKey(event);
    e.Shift = ShiftStateOf(event);
    const std::uint16_t key = e.Key;
    Queue(std::move(e));
    if (control.ControlKind() != TControl::Kind::Edit) {
        return false;
    }
    auto& edit = static_cast<TEdit&>(control);
    // The arrow keys of a box with an up-down control step it (in the library); the box
    // itself must not act on them.
    if (edit.Buddy != nullptr && (key == VK_UP || key == VK_DOWN)) {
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

// ---- Notices -------------------------------------------------------------------------------

namespace {

class QtNotice final : public NativeNotice {
public:
    explicit QtNotice(const NoticeRequest& request) : box_(std::make_unique<QMessageBox>()) {
        previous_ = QApplication::activeWindow();
        box_->setWindowTitle(Utf8(request.Caption));
        box_->setTextFormat(Qt::PlainText);
        box_->setText(Utf8(request.Text));
        box_->setIcon(request.Icon == MessageIcon::Stop ? QMessageBox::Critical
                                                        : QMessageBox::NoIcon);
        box_->setStandardButtons(QMessageBox::Ok);
        box_->setDefaultButton(QMessageBox::Ok);
        QObject::connect(box_.get(), &QDialog::finished, box_.get(), [this](int) {
            answered_ = true;
            // Gives the keyboard back to the window that had it (no window manager may do it).
            if (previous_ != nullptr && previous_->isVisible()) {
                previous_->activateWindow();
            }
        });
        // Not exec(): the library runs its own loop while the box is up, so timers go on.
        // Every other window is blocked, as the library holds them while a notice is open.
        box_->setWindowModality(Qt::ApplicationModal);
        box_->show();
        box_->raise();
        box_->activateWindow();
    }
    bool Answered() const override { return answered_; }

private:
    std::unique_ptr<QMessageBox> box_;
    QPointer<QWidget> previous_;
    bool answered_ = false;
};

// On a Wayland session the program runs through XWayland whenever the session offers an X
// display, rather than on Qt's Wayland plugin: under Wayland a client can neither place its
// windows nor give itself the keyboard (the settings dialog must have it as it appears), and
// the program's X path is the one tested under X servers and window managers. Wayland stays
// the fallback for an X display that cannot be reached. A platform that the user names
// (QT_QPA_PLATFORM, or -platform on the command line, which Qt reads after this) still wins.
void PreferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
}

} // namespace

// ---- The backend ---------------------------------------------------------------------------

QtBackend::QtBackend(int& argc, char** argv) : argc_(argc) {
    PreferX11();
    // Whole device pixels: the windows are laid out in pixels.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    app_ = std::make_unique<QApplication>(argc_, argv);
    argc = argc_;
    // One look on every desktop, whatever theme it has.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    wake_ = std::make_unique<QTimer>();
    wake_->setSingleShot(true);
    wake_->setTimerType(Qt::PreciseTimer);

    const QLocale locale = QLocale::system();
    format_.ThousandSeparator = locale.groupSeparator().toStdString();
    format_.DecimalSeparator = locale.decimalPoint().toStdString();

    const QStringList families = QFontDatabase::families();
    font_family_ = QApplication::font().family().toStdString();
    for (const char* candidate : {"DejaVu Sans", "Liberation Sans"}) {
        if (families.contains(QString::fromLatin1(candidate))) {
            font_family_ = candidate;
            break;
        }
    }
}

QtBackend::~QtBackend() = default;

void QtBackend::SetApplicationIcon(std::span<const std::uint8_t> png) {
    QPixmap icon;
    if (icon.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG")) {
        QApplication::setWindowIcon(QIcon(icon));
    }
}

std::unique_ptr<NativeWindow> QtBackend::CreateNativeWindow(TForm& form) {
    return std::make_unique<QtWindow>(*this, form);
}

std::unique_ptr<NativeNotice> QtBackend::OpenNotice(const NoticeRequest& request) {
    return std::make_unique<QtNotice>(request);
}

void QtBackend::Queue(InputEvent event) {
    pending_.push_back(std::move(event));
}

void QtBackend::Deliver(InputSink& sink) {
    std::vector<InputEvent> events;
    events.swap(pending_);
    for (InputEvent& e : events) {
        sink.PostInput(std::move(e));
    }
}

void QtBackend::Poll(InputSink& sink) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Deliver(sink);
}

void QtBackend::Wait(std::optional<Instant> deadline, InputSink& sink) {
    if (!pending_.empty()) {
        Deliver(sink);
        return;
    }
    if (deadline) {
        const Duration left = *deadline - clock_.Now();
        if (left <= Duration::zero()) {
            Poll(sink);
            return;
        }
        // The event loop's own wait rounds its timeout up to the next millisecond, so a
        // wake-up asked for at the deadline could come almost a millisecond late, and a 1 ms
        // timer would lose ticks. The timer is therefore set in whole milliseconds rounded
        // down, and the last fraction of a millisecond is slept precisely.
        const auto ms = std::chrono::floor<std::chrono::milliseconds>(left).count();
        if (ms == 0) {
            std::this_thread::sleep_for(left);
            Poll(sink);
            return;
        }
        wake_->start(static_cast<int>(std::min<long long>(ms, INT_MAX)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake_->stop();
    Deliver(sink);
}

} // namespace ui::qt
