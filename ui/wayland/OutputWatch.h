#pragma once
// The outputs of a Wayland compositor as they come and go, for a process that draws nothing
// (the supervisor of a run with one process per output): a connection of its own, read when its
// socket is readable.

#include "ui/wayland/Unavailable.h"

#include "ui/Backend.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui::wayland {

class Connection;

class OutputWatch {
public:
    // Connects as WaylandBackend does, with the same checks (throws Unavailable).
    explicit OutputWatch(const char* display = nullptr);
    ~OutputWatch();
    OutputWatch(const OutputWatch&) = delete;
    OutputWatch& operator=(const OutputWatch&) = delete;

    // The outputs now, as WaylandBackend::Monitors gives them.
    std::vector<Monitor> Outputs() const;
    // The connection's socket: readable when the compositor has sent something.
    int Descriptor() const;

    struct Change {
        std::vector<Monitor> Added;       // outputs that counted since (their first done came)
        std::vector<std::uint32_t> Gone;  // global names of outputs that went
        bool Lost = false;                // the connection broke: nothing more will come
    };
    // Reads what the compositor sent, without waiting. The outputs of the first Outputs()
    // are not in the first change.
    Change Read();

private:
    std::unique_ptr<Connection> connection_;
};

} // namespace ui::wayland
