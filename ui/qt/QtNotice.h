#pragma once
// A notice or error box on Qt: a QMessageBox shown without a loop of its own; the library runs
// its loop around it and asks Answered().

#include "ui/Backend.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace ui::qt {

class QtBackend;

// A box that another program destroys counts as answered, as closing it would.
class QtNotice final : public NativeNotice {
public:
    QtNotice(QtBackend& backend, const NoticeRequest& request);
    ~QtNotice() override;
    QtNotice(const QtNotice&) = delete;
    QtNotice& operator=(const QtNotice&) = delete;

    bool Answered() const override { return answered_; }

private:
    QtBackend& backend_;
    std::unique_ptr<QMessageBox> box_;
    QPointer<QWidget> previous_;
    bool answered_ = false;
};

} // namespace ui::qt
