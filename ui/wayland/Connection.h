#pragma once
// One connection to a Wayland compositor, shared by the backend (ui/wayland/WaylandBackend.h)
// and the output watch (ui/wayland/OutputWatch.h): the globals they need bound, the outputs kept
// by their global names, the seats' devices with their input turned into the library's events
// for the surface they are on, and the reading of what the compositor sends. Not part of the
// backend's interface.

#include "ui/wayland/Outputs.h"

#include "ui/Backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;

namespace ui::wayland {

// The line of a broken connection, which the backend's failure carries.
inline constexpr const char* kConnectionLost = "la connexion au compositeur Wayland est perdue";

class Connection {
public:
    enum class Read { Done, Interrupted, Lost };

    // Connects to `display` (null: $WAYLAND_DISPLAY) and reads the globals and every output's
    // properties. `withSeats`: the seats' devices are taken for input. Throws Unavailable
    // (WaylandBackend.h) when there is no compositor or it lacks what a layer surface needs.
    Connection(const char* display, bool withSeats);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* Display() const { return display_; }
    int Descriptor() const;
    wl_compositor* Compositor() const { return compositor_; }
    wl_shm* Shm() const { return shm_; }
    zwlr_layer_shell_v1* LayerShell() const { return layer_shell_; }

    // Sends what is queued, reads what has arrived (waiting up to `timeout` for something when
    // nothing has: none, for ever; zero, not at all), dispatches it and sends what its handlers
    // asked for. Interrupted: a signal came during the wait.
    Read ReadEvents(std::optional<Duration> timeout);
    // Sends what is queued; false when the connection is broken.
    bool Flush();
    // Waits until the compositor has handled every request sent and dispatches what it sent
    // meanwhile; false when the connection is broken.
    bool Roundtrip();
    bool Lost() const { return lost_; }

    const OutputList& Outputs() const { return outputs_; }
    wl_output* OutputProxy(std::uint32_t name) const;
    OutputList& Outputs() { return outputs_; }
    // What follows an output's properties: told at every output's done.
    class OutputFollower {
    public:
        virtual void OutputChanged(std::uint32_t name) = 0;

    protected:
        ~OutputFollower() = default;
    };
    void AddFollower(OutputFollower* follower) { followers_.push_back(follower); }
    void RemoveFollower(OutputFollower* follower) { std::erase(followers_, follower); }

    // Where the seats' input goes: the events of a surface registered here, for its form.
    void SetQueue(PendingEvents* queue) { queue_ = queue; }
    void AddSurface(wl_surface* surface, TForm& form);
    void RemoveSurface(wl_surface* surface);
    // An event of a surface of the connection's, given to the queue.
    void Queue(WindowEvent event);

    struct Output;
    struct Seat;

private:
    friend struct ConnectionListeners;
    TForm* FormOf(wl_surface* surface) const;
    void AddOutput(std::uint32_t name, std::uint32_t version);
    void AddSeat(std::uint32_t name, std::uint32_t version);
    void RemoveGlobal(std::uint32_t name);
    bool Lose();
    // Destroys every proxy and disconnects.
    void Close();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositor_version_ = 0;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layer_shell_ = nullptr;
    std::uint32_t layer_shell_version_ = 0;
    bool with_seats_ = false;
    bool lost_ = false;
    OutputList outputs_;
    std::vector<std::unique_ptr<Output>> output_proxies_;
    std::vector<std::unique_ptr<Seat>> seats_;
    std::vector<std::pair<wl_surface*, TForm*>> surfaces_;
    PendingEvents* queue_ = nullptr;
    std::vector<OutputFollower*> followers_;
};

} // namespace ui::wayland
