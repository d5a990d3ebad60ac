#pragma once
// What the backend's two ways of drawing straight through the X protocol share: a reply that
// frees itself, and the check that a window takes the library's own pixels unchanged.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ui::x11 {

template <class Reply> struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
// An xcb reply (or error), freed with the C library's free as xcb asks.
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

// The visual of the given id on any screen of the server, or null.
const xcb_visualtype_t* VisualOf(const xcb_setup_t* setup, xcb_visualid_t id);

// True when the server takes a ZPixmap of `depth` as 32-bit little-endian words 0x..RRGGBB,
// the library's own pixels: a true-colour visual of depth 24 or 32 with 32 bits a pixel.
bool TakesLibraryPixels(const xcb_setup_t* setup, std::uint8_t depth,
                        const xcb_visualtype_t* visual);

} // namespace ui::x11
