#include "ui/qt/QtBackend.h"

#include "ui/qt/QtNotice.h"
#include "ui/qt/QtWindow.h"
#include "ui/x11/DisplayCheck.h"
#include "ui/x11/ForeignWindow.h"
#include "ui/x11/Monitors.h"
#include "ui/x11/SessionBus.h"

#include "ui/Forms.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace ui::qt {

namespace {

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

// Looks at the X events before Qt does: the destruction of a watched window, and the errors
// of requests on a window that is gone.
class QtBackend::DestroyFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t kind = event->response_type & 0x7F;
        if (kind == 0) {
            const auto* error = static_cast<const xcb_generic_error_t*>(message);
            return destroyed_.contains(error->resource_id);
        }
        if (kind == XCB_DESTROY_NOTIFY) {
            const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
            for (auto& [widget, destroyed] : watched_) {
                if (widget->internalWinId() == destroy->window &&
                    destroy->event == destroy->window) {
                    destroyed_.insert(destroy->window);
                    destroyed();
                    break;
                }
            }
        }
        return false;
    }

    std::unordered_map<QWidget*, std::function<void()>> watched_;
    // The ids of windows that were destroyed under the program: the server does not give
    // them to anyone else while the program's connection lasts.
    std::unordered_set<std::uint32_t> destroyed_;
};

QtBackend::QtBackend(int& argc, char** argv) : argc_(argc) {
    PreferX11();
    // Held until Qt has its own connection (see DisplayCheck).
    const x11::DisplayChoice choice = x11::ChooseDisplay(argc, argv);
    x_display_ = choice.XDisplay;
    const x11::DisplayCheck display(choice);
    if (!display.Problem().empty()) {
        throw DisplayUnusable(display.Problem());
    }
    // No session bus started for this run when there is none (see SessionBus.h).
    x11::KeepSessionBusFromAutolaunch();
    // Whole device pixels: the windows are laid out in pixels.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    app_ = std::make_unique<QApplication>(argc_, argv);
    argc = argc_;
    // One look on every desktop, whatever theme it has.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        destroy_filter_ = std::make_unique<DestroyFilter>();
        app_->installNativeEventFilter(destroy_filter_.get());
    }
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

QtBackend::~QtBackend() {
    // The filter goes first, with the application still there to take it out.
    if (destroy_filter_ != nullptr) {
        app_->removeNativeEventFilter(destroy_filter_.get());
    }
}

void QtBackend::Watch(QWidget& widget, std::function<void()> destroyed) {
    if (destroy_filter_ != nullptr) {
        destroy_filter_->watched_[&widget] = std::move(destroyed);
    }
}

void QtBackend::Unwatch(QWidget& widget) {
    if (destroy_filter_ != nullptr) {
        destroy_filter_->watched_.erase(&widget);
    }
}

int WholeScale(double devicePixelRatio) {
    return WholePixelScale(devicePixelRatio);
}

std::optional<TSize> QtBackend::PrimaryScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    return TSize{screen->geometry().width(), screen->geometry().height()};
}

int QtBackend::ScaleAt(int x, int y) const {
    const QScreen* found = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // A screen's origin is kept in device pixels; its size is in its own pixels.
        const QRect g = screen->geometry();
        const QRect device(g.topLeft(), g.size() * screen->devicePixelRatio());
        if (device.contains(x, y)) {
            found = screen;
            break;
        }
    }
    return WholeScale(found != nullptr ? found->devicePixelRatio() : 1.0);
}

std::vector<Monitor> QtBackend::Monitors() {
    std::vector<Monitor> out;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (const TRect& area :
             x11::ReportedMonitors(x_display_.empty() ? nullptr : x_display_.c_str())) {
            out.push_back(Monitor{area, ScaleAt(area.Left, area.Top), out.empty()});
        }
    }
    if (out.empty()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            const qreal ratio = screen->devicePixelRatio();
            const TRect area{g.x(), g.y(), g.x() + static_cast<int>(g.width() * ratio),
                             g.y() + static_cast<int>(g.height() * ratio)};
            const Monitor monitor{area, WholeScale(ratio), screen == primary};
            if (monitor.Primary) {
                out.insert(out.begin(), monitor);
            } else {
                out.push_back(monitor);
            }
        }
    }
    return out;
}

void QtBackend::SetApplicationIcon(std::span<const std::uint8_t> png) {
    QPixmap icon;
    if (icon.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG")) {
        QApplication::setWindowIcon(QIcon(icon));
    }
}

// A window drawn through a connection of its own, as the backend keeps it: its socket is read
// when it is readable, which also wakes a Wait, and what its connection took in otherwise is
// taken at every Poll and Wait, for as long as it lasts.
class QtBackend::ConnectionWindow final : public NativeWindow {
public:
    ConnectionWindow(QtBackend& backend, std::unique_ptr<x11::ForeignWindow> window)
        : backend_(backend), window_(std::move(window)),
          notifier_(window_->Descriptor(), QSocketNotifier::Read) {
        // What comes wakes the wait; the events are read by the backend after it.
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Read(); });
        backend_.foreign_.push_back(window_.get());
    }
    ~ConnectionWindow() override { std::erase(backend_.foreign_, window_.get()); }
    ConnectionWindow(const ConnectionWindow&) = delete;
    ConnectionWindow& operator=(const ConnectionWindow&) = delete;

    void Show(ShowState state) override { window_->Show(state); }
    void Hide() override { window_->Hide(); }
    void SetEnabled(bool enabled) override { window_->SetEnabled(enabled); }
    TSize ClientSize() const override { return window_->ClientSize(); }
    void PushPixels(const TRect& area) override { window_->PushPixels(area); }
    Duration FramePeriod() const override { return window_->FramePeriod(); }
    void ControlChanged(TControl& control) override { window_->ControlChanged(control); }
    std::shared_ptr<TPixel[]> SurfaceMemory(TSize size) override {
        return window_->SurfaceMemory(size);
    }

private:
    void Read() {
        window_->ReadEvents();
        // A broken connection stays readable: it is not watched any more.
        if (window_->Gone()) {
            notifier_.setEnabled(false);
        }
    }

    QtBackend& backend_;
    std::unique_ptr<x11::ForeignWindow> window_;
    QSocketNotifier notifier_;
};

std::unique_ptr<NativeWindow> QtBackend::CreateNativeWindow(TForm& form) {
    const WindowPlace& place = form.Placement;
    if (place.kind == WindowPlace::Kind::Own) {
        return std::make_unique<QtWindow>(*this, form);
    }
    const char* display = x_display_.empty() ? nullptr : x_display_.c_str();
    auto queue = [this](WindowEvent event) { Queue(std::move(event)); };
    std::unique_ptr<x11::ForeignWindow> window =
        place.kind == WindowPlace::Kind::Given
            ? x11::OpenForeignWindow(form, static_cast<std::uint32_t>(place.Handle), display, queue,
                                     [this](int x, int y) { return ScaleAt(x, y); })
            : x11::OpenCoveringWindow(form, place.Covered, place.TakesKeyboard, display, queue);
    return std::make_unique<ConnectionWindow>(*this, std::move(window));
}

std::unique_ptr<NativeNotice> QtBackend::OpenNotice(const NoticeRequest& request) {
    return std::make_unique<QtNotice>(*this, request);
}

void QtBackend::Queue(WindowEvent event) {
    pending_.Add(std::move(event));
}

void QtBackend::ReadForeignEvents() {
    // The sockets themselves are read by their notifiers, in the event loop's own look at
    // every descriptor; here only what the connections hold already.
    for (x11::ForeignWindow* window : std::vector<x11::ForeignWindow*>(foreign_)) {
        window->TakeQueuedEvents();
    }
}

void QtBackend::Poll(EventSink& sink) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ReadForeignEvents();
    pending_.Deliver(sink);
}

void QtBackend::Wait(std::optional<Instant> deadline, EventSink& sink) {
    // Events that a connection of a window's own has already taken in (while it waited for
    // a reply) no longer make its socket readable: they are read before the wait.
    ReadForeignEvents();
    if (!pending_.Empty()) {
        pending_.Deliver(sink);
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
    ReadForeignEvents();
    pending_.Deliver(sink);
}

} // namespace ui::qt
