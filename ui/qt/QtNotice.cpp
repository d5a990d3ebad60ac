#include "ui/qt/QtNotice.h"

#include "ui/qt/QtBackend.h"
#include "ui/qt/Widgets.h"

#include <QApplication>
#include <QMessageBox>

namespace ui::qt {

QtNotice::QtNotice(QtBackend& backend, const NoticeRequest& request)
    : backend_(backend), box_(std::make_unique<QMessageBox>()) {
    previous_ = QApplication::activeWindow();
    box_->setWindowTitle(Utf8(request.Caption));
    box_->setTextFormat(Qt::PlainText);
    box_->setText(Utf8(request.Text));
    box_->setIcon(request.Icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon);
    box_->setStandardButtons(QMessageBox::Ok);
    box_->setDefaultButton(QMessageBox::Ok);
    QObject::connect(box_.get(), &QDialog::finished, box_.get(), [this](int) {
        answered_ = true;
        // Gives the keyboard back to the window that had it (no window manager may do it).
        if (previous_ != nullptr && previous_->isVisible()) {
            previous_->activateWindow();
        }
    });
    // Not exec(): the library runs its own loop while the box is up, so timers go on. Every
    // other window is blocked, as the library holds them while a notice is open.
    box_->setWindowModality(Qt::ApplicationModal);
    backend_.Watch(*box_, [this] { answered_ = true; });
    box_->show();
    box_->raise();
    box_->activateWindow();
}

QtNotice::~QtNotice() {
    backend_.Unwatch(*box_);
}

} // namespace ui::qt
