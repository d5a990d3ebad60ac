/*
 * Gathers each output's properties until its done and lists the counted outputs as monitors.
 * Events write through Next, Done makes the values current, and Monitors reads only those.
 * Arrivals and departures queue up separately until TakeAdded and TakeGone empty them.
 */
#include "ui/wayland/Outputs.h"

#include <algorithm>
#include <utility>

namespace ui::wayland {

TRect DeviceArea(const OutputProperties& p) {
    // A 1920x1080 mode with transform 1 at 100,0 covers 100,0 to 1180,1920.
    const bool turned = (p.Transform & 1) != 0;
    const int width = turned ? p.ModeHeight : p.ModeWidth;
    const int height = turned ? p.ModeWidth : p.ModeHeight;
    return TRect{p.X, p.Y, p.X + width, p.Y + height};
}

void OutputList::Add(std::uint32_t name) {
    if (Find(name) == nullptr) {
        entries_.push_back(Entry{name, {}, {}, false});
    }
}

// The pointer is into entries_, so it must not be kept across Add or Remove.
OutputProperties* OutputList::Next(std::uint32_t name) {
    for (Entry& e : entries_) {
        if (e.Name == name) {
            return &e.Next;
        }
    }
    return nullptr;
}

bool OutputList::Done(std::uint32_t name) {
    for (Entry& e : entries_) {
        if (e.Name == name) {
            // Next is not reset: a property that is not sent again keeps its value at the
            // following done.
            e.Current = e.Next;
            const bool first = !e.Counted;
            e.Counted = true;
            if (first) {
                added_.push_back(name);
            }
            return first;
        }
    }
    return false;
}

bool OutputList::Remove(std::uint32_t name) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [name](const Entry& e) { return e.Name == name; });
    if (it == entries_.end()) {
        return false;
    }
    const bool counted = it->Counted;
    entries_.erase(it);
    // If the name still waits in added_, erasing it cancels the arrival and no departure is
    // queued.
    if (counted && std::erase(added_, name) == 0) {
        gone_.push_back(name);
    }
    return counted;
}

std::vector<Monitor> OutputList::Monitors() const {
    std::vector<Monitor> out;
    for (const Entry& e : entries_) {
        if (e.Counted) {
            // out is still empty only for the first counted output, which makes that one primary.
            out.push_back(Monitor{DeviceArea(e.Current), std::max(1, e.Current.Scale), out.empty(),
                                  e.Name});
        }
    }
    return out;
}

std::optional<Monitor> OutputList::MonitorOf(std::uint32_t name) const {
    for (const Monitor& m : Monitors()) {
        if (m.Id == name) {
            return m;
        }
    }
    return std::nullopt;
}

const OutputList::Entry* OutputList::Find(std::uint32_t name) const {
    for (const Entry& e : entries_) {
        if (e.Name == name) {
            return &e;
        }
    }
    return nullptr;
}

std::vector<std::uint32_t> OutputList::TakeAdded() {
    return std::exchange(added_, {});
}

std::vector<std::uint32_t> OutputList::TakeGone() {
    return std::exchange(gone_, {});
}

} // namespace ui::wayland
