#pragma once
// The class library's backend for a Wayland compositor that offers layer surfaces, through
// libwayland-client alone: the compositor's outputs are the monitors, and a form placed over
// one (WindowPlace::Covering) is a surface of the overlay layer over that whole output, above
// every window, taking the keyboard, without the pointer's cursor. Its pixels go through
// shared memory (wl_shm) with the pushed area as damage, each of the form's pixels a square of
// the output's scale in device pixels, so that nothing is blurred; the display's refresh is
// measured from the compositor's frame callbacks.
//
// What the user does reaches the library through Poll and Wait only: any key is a KeyDown
// (Key 0: the keys are not named), a button a MouseDown and its release a MouseUp, the wheel a
// Wheel, a touch a MouseDown of the left button where it is, the pointer entering or moving a
// PointerMoved in the form's pixels. A surface whose output went away gets a WindowGone. A
// broken connection (the compositor gone) throws ui::BackendFailure with kConnectionLost from
// Poll, Wait or PushPixels.

#include "ui/wayland/Unavailable.h"

#include "ui/Backend.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui::wayland {

class Connection;

class WaylandBackend final : public Backend {
public:
    // Connects to `display` (null: $WAYLAND_DISPLAY) and reads its outputs. Throws
    // Unavailable when there is no compositor, or it offers no layer surfaces, shared memory or
    // surfaces with damage in buffer pixels.
    explicit WaylandBackend(const char* display = nullptr);
    ~WaylandBackend() override;
    WaylandBackend(const WaylandBackend&) = delete;
    WaylandBackend& operator=(const WaylandBackend&) = delete;

    Clock& GetClock() override { return clock_; }
    const TFormatSettings& FormatSettings() const override { return format_; }
    // Covering placements only (the saver's windows); any other throws ui::Exception. The
    // output is the one whose global name is Covered.Id (0: the first one); when it is no
    // longer there, the window is made gone: its form gets WindowGone at the next Poll or Wait
    // and nothing is drawn.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    // One per output, in the order the compositor announced them, the first one primary: its
    // area in device pixels at its place in the compositor's layout, its scale, and its
    // global name as Id. Empty while the compositor has no output.
    std::vector<Monitor> Monitors() override;
    // No box on a layer surface: the text goes to standard error, answered at once.
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override;
    void Poll(EventSink& sink) override;
    void Wait(std::optional<Instant> deadline, EventSink& sink) override;

    // The connection's socket: readable when the compositor has sent something.
    int Descriptor() const;

private:
    std::unique_ptr<Connection> connection_;
    SteadyClock clock_;
    TFormatSettings format_;
    PendingEvents pending_;
};

} // namespace ui::wayland
