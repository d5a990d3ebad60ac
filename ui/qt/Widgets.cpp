#include "ui/qt/Widgets.h"

#include "ui/Forms.h"
#include "ui/qt/KeyMap.h"
#include "ui/qt/QtWindow.h"
#include "ui/x11/ShmImage.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <qdrawutil.h>

#include <algorithm>

namespace ui::qt {

// ---- The form's widget ---------------------------------------------------------------------

FormWidget::FormWidget(QtWindow& owner, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void FormWidget::Push(const QRect& area) {
    push_area_ = area;
    pushing_ = true;
    repaint(area);
    pushing_ = false;
}

void FormWidget::SetPaintedDirectly(bool on) {
    direct_ = on;
    setAttribute(Qt::WA_PaintOnScreen, on);
}

QPaintEngine* FormWidget::paintEngine() const {
    return direct_ ? nullptr : QWidget::paintEngine();
}

void FormWidget::Expose(const QRegion& region) {
    for (const QRect& r : region) {
        owner_.Queue(WindowEvent::Expose(owner_.Form(),
                                         TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}));
    }
}

void FormWidget::PaintDirectly(const QRegion& region) {
    TForm& form = owner_.Form();
    x11::ShmImage* image = owner_.Image();
    if (image != nullptr) {
        // The image as it is; beyond it (a window manager may make the window larger), the
        // form's colour.
        const QRect bounds(0, 0, image->Size().Width, image->Size().Height);
        for (const QRect& r : region) {
            image->Put({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        }
        for (const QRect& r : region - QRegion(bounds)) {
            image->Fill({r.left(), r.top(), r.right() + 1, r.bottom() + 1}, form.Color);
        }
    }
    Expose(region);
}

void FormWidget::paintEvent(QPaintEvent* event) {
    if (direct_) {
        PaintDirectly(event->region());
        return;
    }
    // What the system asked to repaint, beside the area being pushed, is an expose.
    QRegion system = event->region();
    if (pushing_) {
        system -= push_area_;
    }
    Expose(system);
    TForm& form = owner_.Form();
    const TBitmap& surface = form.Surface();
    const QRect bounds(0, 0, surface.Width(), surface.Height());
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

bool FormWidget::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Keys of a focused control come here only when the control left them; its filter
        // has reported them already. Tab moves the focus only between controls: a form
        // without any gets it as a key like the others.
        QWidget* focus = focusWidget();
        if (focus != nullptr && focus != this) {
            return QWidget::event(event);
        }
        auto* key = static_cast<QKeyEvent*>(event);
        owner_.Queue(WindowEvent::KeyDown(owner_.Form(), VirtualKey(*key), ShiftStateOf(*key)));
        if (owner_.HasFocusChain() &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            return QWidget::event(event);
        }
        key->accept();
        return true;
    }
    return QWidget::event(event);
}

namespace {

bool LibraryButton(Qt::MouseButton qt, TMouseButton& button) {
    switch (qt) {
    case Qt::LeftButton:
        button = TMouseButton::mbLeft;
        return true;
    case Qt::RightButton:
        button = TMouseButton::mbRight;
        return true;
    case Qt::MiddleButton:
        button = TMouseButton::mbMiddle;
        return true;
    default:
        return false;
    }
}

} // namespace

void FormWidget::mousePressEvent(QMouseEvent* event) {
    TMouseButton button = TMouseButton::mbLeft;
    if (LibraryButton(event->button(), button)) {
        const QPoint at = event->position().toPoint();
        owner_.Queue(WindowEvent::MouseDown(owner_.Form(), button, at.x(), at.y()));
    }
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that had the press, also when the pointer has left it.
    TMouseButton button = TMouseButton::mbLeft;
    if (LibraryButton(event->button(), button)) {
        const QPoint at = event->position().toPoint();
        owner_.Queue(WindowEvent::MouseUp(owner_.Form(), button, at.x(), at.y()));
    }
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // The library decides what closing means (a modal dialog ends, the main window ends the
    // program); the window stays until it says so.
    event->ignore();
    owner_.Queue(WindowEvent::CloseRequest(owner_.Form()));
}

// ---- The glyph button ----------------------------------------------------------------------

GlyphButton::GlyphButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void GlyphButton::SetGlyph(QPixmap glyph) {
    glyph_ = std::move(glyph);
    update();
}

void GlyphButton::SetFlat(bool flat) {
    if (flat != flat_) {
        flat_ = flat;
        update();
    }
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool down = isDown();
    if (down) {
        qDrawShadePanel(&p, rect(), palette(), true, 1);
    } else if (!flat_ || (underMouse() && isEnabled())) {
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
        p.drawText(QRect(x, shift, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// ---- The static text -----------------------------------------------------------------------

namespace {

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

} // namespace

void LabelWidget::paintEvent(QPaintEvent* event) {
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

// ---- The key filter ------------------------------------------------------------------------

KeyFilter::KeyFilter(QtWindow& window, TControl& control, QObject* parent)
    : QObject(parent), window_(window), control_(control) {}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        return window_.ControlKey(control_, *static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui::qt
