#pragma once
// The widgets of the Qt backend beyond Qt's own: the top-level widget of a form, a flat button
// with a glyph, a static text in the designed line height, and the filter that reports the key
// presses of a control's widget. Only the Qt backend's files include this header.

#include "ui/Graphics.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

namespace ui {
class TControl;
}

namespace ui::qt {

class QtWindow;

inline QColor ColorOf(TPixel p) {
    return QColor(RedOf(p), GreenOf(p), BlueOf(p));
}

inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The top-level widget of a form. It paints the form's surface: PushPixels paints an area
// from it at once; what the system asks to repaint (an expose) is painted from the surface as
// it is and queued for the library as an expose, which decides what the area shows. Its input
// becomes the library's WindowEvents, queued by its window.
//
// A window without controls on an X server can be painted directly: the surface is then the
// window's shared-memory image, Qt paints nothing and keeps no backing store for it, and
// pushes and exposes go to the server through the window's ShmImage.
class FormWidget final : public QWidget {
public:
    FormWidget(QtWindow& owner, Qt::WindowFlags flags);

    // Paints `area` from the surface now; the rest of the widget is left as it is.
    void Push(const QRect& area);
    // Painted directly (on) or through Qt's painter and backing store (off, the default).
    void SetPaintedDirectly(bool on);
    bool PaintedDirectly() const { return direct_; }
    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PaintDirectly(const QRegion& region);
    // Queues each rectangle of `region` for the library as an expose.
    void Expose(const QRegion& region);

    QtWindow& owner_;
    bool pushing_ = false;
    bool direct_ = false;
    QRect push_area_;
};

// A glyph button: flat, no frame until the mouse is over it (else always raised), sunken
// while pressed; its glyph left of its caption, 4 pixels apart, the pair centred.
class GlyphButton final : public QAbstractButton {
public:
    explicit GlyphButton(QWidget* parent);
    void SetGlyph(QPixmap glyph);
    const QPixmap& Glyph() const { return glyph_; }
    // Not flat: raised while the mouse is elsewhere too, as a plain button.
    void SetFlat(bool flat);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap glyph_;
    bool flat_ = true;
};

// A static text. A word-wrapped one is laid out in lines one pixel taller than the font's
// character height, as the dialog was designed, rather than at the substitute font's own
// (larger) line spacing.
class LabelWidget final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Reports the key presses of a control's widget before the widget handles them.
class KeyFilter final : public QObject {
public:
    KeyFilter(QtWindow& window, TControl& control, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtWindow& window_;
    TControl& control_;
};

} // namespace ui::qt
