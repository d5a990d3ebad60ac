#pragma once
// The outputs a Wayland compositor announces, kept by their global names (the registry's, the
// same for every client of the compositor), with what each told about itself: the logic of the
// output list without a connection, so that it is tested alone.
//
// An output's properties (position, mode, transform, scale) come as separate events and hold
// together only at its `done`: what came since the last done is kept aside and taken at the next
// one. An output counts from its first done on; one removed before it never counted.

#include "ui/Backend.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ui::wayland {

struct OutputProperties {
    int X = 0, Y = 0;       // its place in the compositor's layout
    int ModeWidth = 0;      // the current mode, in device pixels, before the transform
    int ModeHeight = 0;
    int Transform = 0;      // wl_output's transform: 90 and 270 degrees (odd values) turn it
    int Scale = 1;          // the output's integer scale
    int RefreshMilliHz = 0; // the current mode's refresh, 0 when unknown
    friend bool operator==(const OutputProperties&, const OutputProperties&) = default;
};

// The area of the output in device pixels (the mode turned by the transform), at its place.
TRect DeviceArea(const OutputProperties& p);

class OutputList {
public:
    struct Entry {
        std::uint32_t Name = 0;
        OutputProperties Next;    // what came since the last done
        OutputProperties Current; // as of the last done
        bool Counted = false;     // its first done came
    };

    // A new output in the registry.
    void Add(std::uint32_t name);
    // What is sent before the next done; null for a name not in the list.
    OutputProperties* Next(std::uint32_t name);
    // Its done: the properties sent since hold from now on. True the first time.
    bool Done(std::uint32_t name);
    // The output left the registry. True when it had counted.
    bool Remove(std::uint32_t name);

    // The counted outputs as monitors, in the order the compositor announced them, the first
    // one primary; Id is the global name.
    std::vector<Monitor> Monitors() const;
    std::optional<Monitor> MonitorOf(std::uint32_t name) const;
    const Entry* Find(std::uint32_t name) const;

    // The outputs that counted, and those counted ones that went, since the last call, in the
    // order they did; one that came and went in between is in neither.
    std::vector<std::uint32_t> TakeAdded();
    std::vector<std::uint32_t> TakeGone();

private:
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> added_, gone_;
};

} // namespace ui::wayland
