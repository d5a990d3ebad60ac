/*
 * Reports which outputs came and went, over a connection that takes no seats. The constructor
 * empties the change lists, then each Read dispatches what has arrived and drains them.
 */
#include "ui/wayland/OutputWatch.h"

#include "ui/wayland/Connection.h"

namespace ui::wayland {

OutputWatch::OutputWatch(const char* display)
    : connection_(std::make_unique<Connection>(display, false)) {
    // The outputs there at the start are Outputs(), not a change.
    connection_->Outputs().TakeAdded();
    connection_->Outputs().TakeGone();
}

// Defined here because unique_ptr needs the complete Connection to delete it.
OutputWatch::~OutputWatch() = default;

std::vector<Monitor> OutputWatch::Outputs() const {
    return connection_->Outputs().Monitors();
}

int OutputWatch::Descriptor() const {
    return connection_->Descriptor();
}

OutputWatch::Change OutputWatch::Read() {
    Change change;
    change.Lost = connection_->ReadEvents(Duration::zero()) == Connection::Read::Lost;
    // Drained even when the connection is lost, so changes dispatched before the break still get
    // out.
    for (std::uint32_t name : connection_->Outputs().TakeAdded()) {
        if (std::optional<Monitor> m = connection_->Outputs().MonitorOf(name)) {
            change.Added.push_back(*m);
        }
    }
    change.Gone = connection_->Outputs().TakeGone();
    return change;
}

} // namespace ui::wayland
