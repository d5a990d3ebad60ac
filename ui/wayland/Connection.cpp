/*
 * Keeps one client connection to a Wayland compositor, binds the globals that windows need and
 * turns pointer, keyboard and touch input into WindowEvents. The constructor connects and learns
 * in two round trips what the compositor offers; later events arrive through ReadEvents or
 * Roundtrip, whose dispatching runs the static handlers. A handler finds its Connection, Output or
 * Seat through the data pointer given with its listener, and input goes to a form only if its
 * surface was registered with AddSurface. RemoveSurface must come before a surface or its form
 * goes away. The first fatal error sets lost_, and from then on reading, flushing and round trips
 * fail at once.
 */
#include "ui/wayland/Connection.h"

#include "ui/wayland/Input.h"
#include "ui/wayland/Unavailable.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace ui::wayland {

// One bound wl_output. Its address is the listener's data, so it must stay where it is until Proxy
// is destroyed. Name is the registry's number for the global, the key used in outputs_ and in
// RemoveGlobal; Version is the one bound, not the one announced.
struct Connection::Output {
    Connection* Owner = nullptr;
    std::uint32_t Name = 0;
    std::uint32_t Version = 0;
    wl_output* Proxy = nullptr;
};

// One bound wl_seat with its input devices, each null while the seat lacks that capability.
// PointerOn, KeyboardOn and the touch points' On are borrowed surfaces: events that name no
// surface are sent to the form through them, so RemoveSurface has to clear them.
struct Connection::Seat {
    Connection* Owner = nullptr;
    std::uint32_t Name = 0;
    std::uint32_t Version = 0;
    wl_seat* Proxy = nullptr;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    wl_touch* Touch = nullptr;
    // Null while the pointer is on none of our surfaces; button, motion and wheel events then find
    // no form and are dropped.
    wl_surface* PointerOn = nullptr;
    int PointerX = 0, PointerY = 0; // where it is on that surface, in the form's pixels
    wl_surface* KeyboardOn = nullptr;
    std::array<std::int32_t, 2> Discrete{}; // steps of the frame's axes, before their motion
    // A finger that is down. The protocol names the surface only in the down event and gives no
    // place in the up event, so both are remembered here under the finger's id.
    struct TouchPoint {
        std::int32_t Id = 0;
        wl_surface* On = nullptr;
        int X = 0, Y = 0;
    };
    std::vector<TouchPoint> Touches;
};

namespace {

// The versions asked for: wl_compositor 4 for damage in buffer pixels, wl_output 2 for its
// scale and done, wl_seat 5 for the wheel's steps.
constexpr std::uint32_t kCompositorVersion = 4;
// Version 3 brings the release request that RemoveGlobal sends. Version 4 would also send name and
// description, for which kOutput has no handlers.
constexpr std::uint32_t kOutputVersion = 3;
// Version 5 is also the first with a release request for the seat itself. The seat's pointer,
// keyboard and touch objects inherit the version bound here.
constexpr std::uint32_t kSeatVersion = 5;
// The destroy request exists from version 3 on; Close checks the bound version before it uses it.
constexpr std::uint32_t kLayerShellVersion = 4;

// The result is cast unchecked, so T and `interface` must name the same protocol type. `version`
// must not exceed what the registry announced, or the compositor ends the connection with a
// protocol error; callers take the minimum of both sides.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t version) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

} // namespace

// The compositor's events, as plain functions that the listeners' tables point to.
struct ConnectionListeners {
    // ---- registry
    static void Global(void* data, wl_registry* registry, std::uint32_t name,
                       const char* interface, std::uint32_t version) {
        auto* c = static_cast<Connection*>(data);
        // Of each single global the first one announced is kept, and the null test leaves later
        // ones unbound. A compositor of version 6 is bound as min(6, 4) = 4; one of version 3 is
        // bound as 3 and then refused by the constructor.
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && c->compositor_ == nullptr) {
            c->compositor_version_ = std::min(version, kCompositorVersion);
            c->compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface,
                                                 c->compositor_version_);
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && c->shm_ == nullptr) {
            c->shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, 1);
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
                   c->layer_shell_ == nullptr) {
            c->layer_shell_version_ = std::min(version, kLayerShellVersion);
            c->layer_shell_ = Bind<zwlr_layer_shell_v1>(
                registry, name, &zwlr_layer_shell_v1_interface, c->layer_shell_version_);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            // Outputs and seats may come in any number and at any time, also long after the
            // constructor, so each announcement makes an entry of its own.
            c->AddOutput(name, version);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c->with_seats_) {
            c->AddSeat(name, version);
        }
    }
    static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
        static_cast<Connection*>(data)->RemoveGlobal(name);
    }

    // ---- wl_output
    static OutputProperties* Next(void* data) {
        // Gives the entry that collects an output's properties until its done event. It can be
        // null, and the handlers then ignore what was said.
        auto* o = static_cast<Connection::Output*>(data);
        return o->Owner->outputs_.Next(o->Name);
    }
    // Like Mode and Scale, this only fills the pending entry. The followers hear nothing until
    // OutputDone, so they don't see a new position combined with an old mode.
    static void Geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                         std::int32_t, std::int32_t, const char*, const char*,
                         std::int32_t transform) {
        if (OutputProperties* p = Next(data)) {
            p->X = x;
            p->Y = y;
            p->Transform = transform;
        }
    }
    static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                     std::int32_t height, std::int32_t refresh) {
        // A compositor may list modes that are not in use; only the current one counts. Its
        // refresh rate comes in thousandths of a hertz, 60000 for 60 Hz.
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) {
            return;
        }
        if (OutputProperties* p = Next(data)) {
            p->ModeWidth = width;
            p->ModeHeight = height;
            p->RefreshMilliHz = refresh;
        }
    }
    static void OutputDone(void* data, wl_output*) {
        auto* o = static_cast<Connection::Output*>(data);
        Connection* c = o->Owner;
        // The pending properties take effect before the followers are told, so that a follower
        // asking about the output inside OutputChanged gets the new values.
        c->outputs_.Done(o->Name);
        // Iterates over a copy, because a follower may add or remove followers while it is called
        // and that would invalidate the iterators. One removed during the loop is still called if
        // its turn was to come, so it must live until the loop ends.
        for (Connection::OutputFollower* f : std::vector(c->followers_)) {
            f->OutputChanged(o->Name);
        }
    }
    static void Scale(void* data, wl_output*, std::int32_t factor) {
        if (OutputProperties* p = Next(data)) {
            // A factor of zero or less becomes 1, so that the scale can be used as a divisor.
            p->Scale = std::max(1, factor);
        }
    }

    // ---- wl_seat
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        // Sent again whenever the seat's devices change, each time with the full set. Comparing
        // the bit with the stored proxy makes a repeated announcement do nothing, and only a real
        // change creates or drops a device.
        auto* s = static_cast<Connection::Seat*>(data);
        // The devices' release requests exist from version 3 on. Before that only the client's
        // proxy can be destroyed, without telling the compositor.
        const bool release = s->Version >= 3;
        if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && s->Pointer == nullptr) {
            s->Pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(s->Pointer, &kPointer, s);
        } else if ((caps & WL_SEAT_CAPABILITY_POINTER) == 0 && s->Pointer != nullptr) {
            release ? wl_pointer_release(s->Pointer) : wl_pointer_destroy(s->Pointer);
            s->Pointer = nullptr;
            // The leave event can no longer come once the proxy is gone, so the surface is
            // forgotten here. The keyboard and touch branches do the same with their own state.
            s->PointerOn = nullptr;
        }
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && s->Keyboard == nullptr) {
            s->Keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(s->Keyboard, &kKeyboard, s);
        } else if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) == 0 && s->Keyboard != nullptr) {
            release ? wl_keyboard_release(s->Keyboard) : wl_keyboard_destroy(s->Keyboard);
            s->Keyboard = nullptr;
            s->KeyboardOn = nullptr;
        }
        if ((caps & WL_SEAT_CAPABILITY_TOUCH) != 0 && s->Touch == nullptr) {
            s->Touch = wl_seat_get_touch(seat);
            wl_touch_add_listener(s->Touch, &kTouch, s);
        } else if ((caps & WL_SEAT_CAPABILITY_TOUCH) == 0 && s->Touch != nullptr) {
            release ? wl_touch_release(s->Touch) : wl_touch_destroy(s->Touch);
            s->Touch = nullptr;
            s->Touches.clear();
        }
    }
    static void SeatName(void*, wl_seat*, const char*) {}

    // ---- wl_pointer
    static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                             wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* s = static_cast<Connection::Seat*>(data);
        // Kept even when the surface belongs to no form, since FormOf is asked anew for each
        // event.
        s->PointerOn = surface;
        s->PointerX = FormPixel(x);
        s->PointerY = FormPixel(y);
        TForm* form = s->Owner->FormOf(surface);
        if (form == nullptr) {
            return;
        }
        // No cursor over the rain: a null surface hides it while the pointer is on ours.
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        // The enter event already carries a place and a motion need not follow it, so it is
        // reported as a move.
        s->Owner->Queue(WindowEvent::PointerMoved(*form, s->PointerX, s->PointerY));
    }
    static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<Connection::Seat*>(data)->PointerOn = nullptr;
    }
    static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* s = static_cast<Connection::Seat*>(data);
        s->PointerX = FormPixel(x);
        s->PointerY = FormPixel(y);
        if (TForm* form = s->Owner->FormOf(s->PointerOn)) {
            s->Owner->Queue(WindowEvent::PointerMoved(*form, s->PointerX, s->PointerY));
        }
    }
    static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                       std::uint32_t button, std::uint32_t state) {
        auto* s = static_cast<Connection::Seat*>(data);
        TForm* form = s->Owner->FormOf(s->PointerOn);
        if (form == nullptr) {
            return;
        }
        // A button's event has no place: the pointer's last one is taken.
        const TMouseButton which = ButtonOf(button);
        s->Owner->Queue(state == WL_POINTER_BUTTON_STATE_PRESSED
                            ? WindowEvent::MouseDown(*form, which, s->PointerX, s->PointerY)
                            : WindowEvent::MouseUp(*form, which, s->PointerX, s->PointerY));
    }
    static void Axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis,
                     wl_fixed_t value) {
        auto* s = static_cast<Connection::Seat*>(data);
        // Index 0 is the vertical axis, 1 the horizontal one, here and in AxisDiscrete. Both end
        // as the same Wheel event, which does not tell them apart.
        const std::size_t which = axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? 1 : 0;
        const int notches = WheelNotches(s->Discrete[which], value);
        // The steps belong to this one motion. They are cleared even when no form takes the event,
        // or a later smooth scroll without steps would count them again.
        s->Discrete[which] = 0;
        TForm* form = s->Owner->FormOf(s->PointerOn);
        if (form != nullptr && notches != 0) {
            s->Owner->Queue(WindowEvent::Wheel(*form, notches));
        }
    }
    // This and the next two do nothing but must exist: a seat of version 5 sends these events, and
    // libwayland aborts the program when an event meets a null handler.
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void AxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
        auto* s = static_cast<Connection::Seat*>(data);
        // Only stored: the protocol sends the steps first and the matching axis event after them
        // in the same frame, and Axis then uses both.
        s->Discrete[axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? 1 : 0] = discrete;
    }

    // ---- wl_keyboard
    static void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
        // Any key is a key: the map of keys is not needed, only its descriptor closed.
        close(fd);
    }
    // The array lists the keys already held when the focus arrives. They are ignored, so a key
    // pressed before that is not reported as a new press.
    static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                              wl_array*) {
        static_cast<Connection::Seat*>(data)->KeyboardOn = surface;
    }
    static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Connection::Seat*>(data)->KeyboardOn = nullptr;
    }
    static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t state) {
        auto* s = static_cast<Connection::Seat*>(data);
        if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
            return;
        }
        if (TForm* form = s->Owner->FormOf(s->KeyboardOn)) {
            // The key code and shift state are zero whatever was pressed: the form learns that a
            // key went down, not which. Releases are not reported.
            s->Owner->Queue(WindowEvent::KeyDown(*form, 0, 0));
        }
    }
    static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t) {}
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    // ---- wl_touch
    static void TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t,
                          wl_surface* surface, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
        auto* s = static_cast<Connection::Seat*>(data);
        const int px = FormPixel(x);
        const int py = FormPixel(y);
        // The finger is remembered whether or not a form takes it. Towards the form it acts as the
        // left mouse button, and several fingers give several MouseDown events.
        s->Touches.push_back({id, surface, px, py});
        if (TForm* form = s->Owner->FormOf(surface)) {
            s->Owner->Queue(WindowEvent::MouseDown(*form, TMouseButton::mbLeft, px, py));
        }
    }
    static void TouchUp(void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
        auto* s = static_cast<Connection::Seat*>(data);
        const auto it = std::find_if(s->Touches.begin(), s->Touches.end(),
                                     [id](const Connection::Seat::TouchPoint& p) { return p.Id == id; });
        // An id that is not known belongs to a finger whose surface was removed or whose touch was
        // cancelled; its end is not reported.
        if (it == s->Touches.end()) {
            return;
        }
        if (TForm* form = s->Owner->FormOf(it->On)) {
            // The up event carries no place, so the last one stored by TouchDown or TouchMotion is
            // used. The entry may be erased only after this, as `it` points into the vector.
            s->Owner->Queue(WindowEvent::MouseUp(*form, TMouseButton::mbLeft, it->X, it->Y));
        }
        s->Touches.erase(it);
    }
    static void TouchMotion(void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x,
                            wl_fixed_t y) {
        auto* s = static_cast<Connection::Seat*>(data);
        // Only moves the stored point; no PointerMoved is queued. A finger put down at (10, 10)
        // and dragged to (50, 10) gives a MouseDown at the first place and a MouseUp at the
        // second.
        for (Connection::Seat::TouchPoint& p : s->Touches) {
            if (p.Id == id) {
                p.X = FormPixel(x);
                p.Y = FormPixel(y);
            }
        }
    }
    static void TouchFrame(void*, wl_touch*) {}
    static void TouchCancel(void* data, wl_touch*) {
        // The compositor has taken the touches over for itself. No MouseUp is queued for them, so
        // a form must not count on one for every MouseDown.
        static_cast<Connection::Seat*>(data)->Touches.clear();
    }

    // libwayland keeps the address of a listener's table, not a copy, so the tables are static and
    // outlive the proxies.
    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    // The null entries are events of version 4, which an output bound at version 3 at most does
    // not get. Raising kOutputVersion needs handlers for them first.
    static constexpr wl_output_listener kOutput{.geometry = Geometry,
                                                .mode = Mode,
                                                .done = OutputDone,
                                                .scale = Scale,
                                                .name = nullptr,
                                                .description = nullptr};
    static constexpr wl_seat_listener kSeat{Capabilities, SeatName};
    // axis_value120 comes only from seat version 8 on, above kSeatVersion, so it may stay null.
    static constexpr wl_pointer_listener kPointer{.enter = PointerEnter,
                                                  .leave = PointerLeave,
                                                  .motion = Motion,
                                                  .button = Button,
                                                  .axis = Axis,
                                                  .frame = Frame,
                                                  .axis_source = AxisSource,
                                                  .axis_stop = AxisStop,
                                                  .axis_discrete = AxisDiscrete,
                                                  .axis_value120 = nullptr};
    static constexpr wl_keyboard_listener kKeyboard{.keymap = Keymap,
                                                    .enter = KeyboardEnter,
                                                    .leave = KeyboardLeave,
                                                    .key = Key,
                                                    .modifiers = Modifiers,
                                                    .repeat_info = RepeatInfo};
    // shape and orientation come only from seat version 6 on, above kSeatVersion, so they may stay
    // null.
    static constexpr wl_touch_listener kTouch{.down = TouchDown,
                                              .up = TouchUp,
                                              .motion = TouchMotion,
                                              .frame = TouchFrame,
                                              .cancel = TouchCancel,
                                              .shape = nullptr,
                                              .orientation = nullptr};
};

// Either leaves a usable connection or throws Unavailable. `display` may be null, which means the
// one named by the environment; without `withSeats` no seat is bound and no input arrives.
Connection::Connection(const char* display, bool withSeats) : with_seats_(withSeats) {
    const char* named = display != nullptr ? display : std::getenv("WAYLAND_DISPLAY");
    // With neither variable set, wl_display_connect would fall back to the name wayland-0; this
    // gives up instead. WAYLAND_SOCKET counts too, as it hands over a socket that is already
    // connected.
    if ((named == nullptr || *named == '\0') && std::getenv("WAYLAND_SOCKET") == nullptr) {
        throw Unavailable("aucun compositeur Wayland (WAYLAND_DISPLAY)");
    }
    display_ = wl_display_connect(display);
    if (display_ == nullptr) {
        throw Unavailable("impossible de joindre le compositeur Wayland " +
                          std::string(named != nullptr ? named : ""));
    }
    registry_ = wl_display_get_registry(display_);
    // Must be in place before the first round trip, because events that are dispatched without a
    // listener are lost.
    wl_registry_add_listener(registry_, &ConnectionListeners::kRegistry, this);
    // The first round trip brings the globals, the second what the outputs say of themselves.
    if (!Roundtrip() || !Roundtrip()) {
        // The destructor does not run for an object whose constructor throws, so the proxies and
        // the display are freed by hand before each throw from here on.
        Close();
        throw Unavailable(kConnectionLost);
    }
    const char* missing = nullptr;
    // Here the version matters as well as the presence: a compositor global bound at version 3 is
    // not null, but it lacks damage in buffer pixels.
    if (compositor_ == nullptr || compositor_version_ < kCompositorVersion) {
        missing = "wl_compositor (version 4)";
    } else if (shm_ == nullptr) {
        missing = "wl_shm";
    } else if (layer_shell_ == nullptr) {
        missing = "zwlr_layer_shell_v1";
    }
    if (missing != nullptr) {
        Close();
        throw Unavailable(std::string("le compositeur n'offre pas ") + missing);
    }
    // An output of the first version sends no done: what it said holds after the round trip.
    for (const auto& o : output_proxies_) {
        if (o->Version < 2) {
            outputs_.Done(o->Name);
        }
    }
}

Connection::~Connection() {
    Close();
}

// Called by the destructor and by a constructor that fails, so any of the globals may still be
// null. Proxies go before the display they belong to, and a seat's devices before the seat. Only
// display_ is reset, and it is what makes a second call do nothing.
void Connection::Close() {
    if (display_ == nullptr) {
        return;
    }
    for (const auto& s : seats_) {
        if (s->Pointer != nullptr) {
            wl_pointer_destroy(s->Pointer);
        }
        if (s->Keyboard != nullptr) {
            wl_keyboard_destroy(s->Keyboard);
        }
        if (s->Touch != nullptr) {
            wl_touch_destroy(s->Touch);
        }
        wl_seat_destroy(s->Proxy);
    }
    seats_.clear();
    for (const auto& o : output_proxies_) {
        wl_output_destroy(o->Proxy);
    }
    output_proxies_.clear();
    if (layer_shell_ != nullptr) {
        if (layer_shell_version_ >= 3) {
            zwlr_layer_shell_v1_destroy(layer_shell_);
        } else {
            // Before version 3 there is no destroy request to send; only the client's side of the
            // object is freed.
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell_));
        }
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    // Sends the destroy requests still in the buffer, since disconnecting does not flush it. On a
    // lost connection there is nobody left to read them.
    if (!lost_) {
        wl_display_flush(display_);
    }
    wl_display_disconnect(display_);
    display_ = nullptr;
}

// For callers that wait on several descriptors at once. It belongs to the display: it must not be
// closed by the caller, and it must not be asked for after Close.
int Connection::Descriptor() const {
    return wl_display_get_fd(display_);
}

// Returns false so that a failing caller can mark the loss and return in one statement.
bool Connection::Lose() {
    lost_ = true;
    return false;
}

// False means that the connection is lost. True does not promise that everything was sent: on
// EAGAIN the socket is full and the rest stays in libwayland's buffer for a later flush.
bool Connection::Flush() {
    if (lost_) {
        return false;
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        return Lose();
    }
    return true;
}

// Blocks until the compositor has answered all requests made so far. The handlers run meanwhile,
// so outputs, seats and queued events may have changed when it returns.
bool Connection::Roundtrip() {
    if (lost_ || wl_display_roundtrip(display_) < 0) {
        return Lose();
    }
    return true;
}

// Waits for the socket at most `timeout`, without limit when there is none, then runs the handlers
// of what came. Done means only that the connection holds: a timeout without any event returns it
// too.
Connection::Read Connection::ReadEvents(std::optional<Duration> timeout) {
    if (lost_) {
        return Read::Lost;
    }
    // libwayland refuses to prepare a read while events are still waiting in the queue, so these
    // are dispatched until it agrees. From then on each path must either read the events or cancel
    // the read.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            Lose();
            return Read::Lost;
        }
    }
    // What does not fit into the socket now goes at the next read; the wait then also wakes
    // when it can be sent.
    bool unsent = false;
    if (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display_);
            Lose();
            return Read::Lost;
        }
        unsent = true;
    }
    pollfd fd{wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
    timespec wait{};
    if (timeout) {
        // A negative timeout becomes zero, which looks at the socket without waiting. The count is
        // split into seconds and the rest: 1'500'000'000 ns gives 1 s and 500'000'000 ns.
        const auto ns = std::max<std::int64_t>(0, timeout->count());
        wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    const int ready = ppoll(&fd, 1, timeout ? &wait : nullptr, nullptr);
    if (ready < 0) {
        wl_display_cancel_read(display_);
        // A signal ended the wait: the connection is still good, and the caller may look at its
        // own state before it reads again. Any other error counts as a loss.
        return errno == EINTR ? Read::Interrupted : (Lose(), Read::Lost);
    }
    // Errors and hang-ups go through the read too, which then reports the failure. A timeout, or a
    // socket that has only become writable, leads to the cancel below.
    if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display_) < 0) {
            Lose();
            return Read::Lost;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    // Reading only sorted the events into the queue; the handlers run here.
    if (wl_display_dispatch_pending(display_) < 0) {
        Lose();
        return Read::Lost;
    }
    // What the handlers asked for goes now (an output that came is bound as it is announced,
    // a configure acknowledged), not with the next read, which a caller that reads only when
    // the socket is readable would make only after the compositor's next word.
    if (!Flush()) {
        return Read::Lost;
    }
    return Read::Done;
}

// Null when the output is unknown or has been removed. The proxy stays owned by the connection and
// is destroyed by RemoveGlobal, so it must not be kept beyond that.
wl_output* Connection::OutputProxy(std::uint32_t name) const {
    for (const auto& o : output_proxies_) {
        if (o->Name == name) {
            return o->Proxy;
        }
    }
    return nullptr;
}

// Neither the surface nor the form is owned; both must stay alive until RemoveSurface. Input on a
// surface that was not added finds no form and is dropped.
void Connection::AddSurface(wl_surface* surface, TForm& form) {
    surfaces_.emplace_back(surface, &form);
}

// The seats must forget the surface as well. Otherwise a new surface created at the same address
// would get the buttons, keys and touches that were meant for the old one.
void Connection::RemoveSurface(wl_surface* surface) {
    std::erase_if(surfaces_, [surface](const auto& s) { return s.first == surface; });
    for (const auto& s : seats_) {
        if (s->PointerOn == surface) {
            s->PointerOn = nullptr;
        }
        if (s->KeyboardOn == surface) {
            s->KeyboardOn = nullptr;
        }
        std::erase_if(s->Touches, [surface](const Seat::TouchPoint& p) { return p.On == surface; });
    }
}

TForm* Connection::FormOf(wl_surface* surface) const {
    // The seats pass null while nothing has the focus, and libwayland passes null for a surface
    // that has already been destroyed.
    if (surface == nullptr) {
        return nullptr;
    }
    for (const auto& [s, form] : surfaces_) {
        if (s == surface) {
            return form;
        }
    }
    return nullptr;
}

void Connection::Queue(WindowEvent event) {
    // Without a queue the event is dropped, not kept for later.
    if (queue_ != nullptr) {
        queue_->Add(std::move(event));
    }
}

// The entry lives on the heap because the listener keeps its address, which has to hold while
// output_proxies_ grows and moves its pointers.
void Connection::AddOutput(std::uint32_t name, std::uint32_t version) {
    auto o = std::make_unique<Output>();
    o->Owner = this;
    o->Name = name;
    o->Version = std::min(version, kOutputVersion);
    // Comes before the listener, so that Next can find the entry when the first properties arrive.
    // Those come only with a later dispatch, not inside this call.
    outputs_.Add(name);
    o->Proxy = Bind<wl_output>(registry_, name, &wl_output_interface, o->Version);
    wl_output_add_listener(o->Proxy, &ConnectionListeners::kOutput, o.get());
    output_proxies_.push_back(std::move(o));
}

// Binds only the seat; its devices are created in Capabilities, once the seat has said what it
// has. A seat announced at version 7 is bound at min(7, 5) = 5.
void Connection::AddSeat(std::uint32_t name, std::uint32_t version) {
    auto s = std::make_unique<Seat>();
    s->Owner = this;
    s->Name = name;
    s->Version = std::min(version, kSeatVersion);
    s->Proxy = Bind<wl_seat>(registry_, name, &wl_seat_interface, s->Version);
    wl_seat_add_listener(s->Proxy, &ConnectionListeners::kSeat, s.get());
    seats_.push_back(std::move(s));
}

// A name that belongs to neither an output nor a seat is ignored, so the compositor, wl_shm and
// layer shell objects stay bound even if their globals are withdrawn.
void Connection::RemoveGlobal(std::uint32_t name) {
    const auto output = std::find_if(output_proxies_.begin(), output_proxies_.end(),
                                     [name](const auto& o) { return o->Name == name; });
    if (output != output_proxies_.end()) {
        // The proxy goes before its Output entry is erased, as the listener's data points to that
        // entry.
        if ((*output)->Version >= 3) {
            wl_output_release((*output)->Proxy);
        } else {
            wl_output_destroy((*output)->Proxy);
        }
        output_proxies_.erase(output);
        outputs_.Remove(name);
        return;
    }
    const auto seat = std::find_if(seats_.begin(), seats_.end(),
                                   [name](const auto& s) { return s->Name == name; });
    if (seat != seats_.end()) {
        Seat& s = **seat;
        // The devices' listeners hold the address of this Seat, so their proxies must be gone
        // before the entry is erased. Fingers and focus kept in it vanish without any event to the
        // forms.
        if (s.Pointer != nullptr) {
            wl_pointer_destroy(s.Pointer);
        }
        if (s.Keyboard != nullptr) {
            wl_keyboard_destroy(s.Keyboard);
        }
        if (s.Touch != nullptr) {
            wl_touch_destroy(s.Touch);
        }
        if (s.Version >= 5) {
            wl_seat_release(s.Proxy);
        } else {
            wl_seat_destroy(s.Proxy);
        }
        seats_.erase(seat);
    }
}

} // namespace ui::wayland
