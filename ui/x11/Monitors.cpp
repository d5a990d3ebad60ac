/*
 * Asks the X server for its monitors through RandR and again through Xinerama, and returns the
 * longer of the two lists once both are cleaned. Each query makes sure of its extension first,
 * then turns the entries of the reply into rectangles through ListedAreas; a failed step gives an
 * empty list, not an error. SeenMonitors does the cleaning on plain rectangles, without a
 * connection. ReportedMonitors opens the connection, lends it to both queries and closes it.
 */
#include "ui/x11/Monitors.h"

#include "ui/x11/Xcb.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

namespace ui::x11 {

namespace {

// Asked before the first request of an extension, because xcb shuts the whole connection down when
// one is sent that the server lacks. The data belongs to the connection and must not be freed.
bool Present(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data != nullptr && data->present != 0;
}

// The areas of the entries of a list reply that are not empty, read with the reply's iterator
// (`begin`, `next`) and `area`; none without a reply.
template <class Reply, class Begin, class Next, class Area>
std::vector<TRect> ListedAreas(const ReplyPtr<Reply>& reply, Begin begin, Next next, Area area) {
    std::vector<TRect> out;
    if (reply == nullptr) {
        return out;
    }
    for (auto it = begin(reply.get()); it.rem > 0; next(&it)) {
        const TRect r = area(*it.data);
        if (!r.IsEmpty()) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<TRect> RandrMonitors(xcb_connection_t* connection, xcb_window_t root) {
    if (!Present(connection, &xcb_randr_id)) {
        return {};
    }
    ReplyPtr<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    // The monitor list came with RandR 1.5: an answer of 1.4 stops here, 1.5 or 2.0 goes on.
    if (version == nullptr || (version->major_version == 1 && version->minor_version < 5) ||
        version->major_version < 1) {
        return {};
    }
    return ListedAreas(ReplyPtr<xcb_randr_get_monitors_reply_t>(xcb_randr_get_monitors_reply(
                           connection, xcb_randr_get_monitors(connection, root, 1), nullptr)),
                       xcb_randr_get_monitors_monitors_iterator, xcb_randr_monitor_info_next,
                       [](const xcb_randr_monitor_info_t& m) {
                           // Right and Bottom lie one past the last pixel: x 1920 with width 1280
                           // gives Right 3200.
                           return TRect{m.x, m.y, m.x + m.width, m.y + m.height};
                       });
}

std::vector<TRect> XineramaHeads(xcb_connection_t* connection) {
    if (!Present(connection, &xcb_xinerama_id)) {
        return {};
    }
    ReplyPtr<xcb_xinerama_is_active_reply_t> active(
        xcb_xinerama_is_active_reply(connection, xcb_xinerama_is_active(connection), nullptr));
    // The extension can be present while Xinerama is off; state 0 says so.
    if (active == nullptr || active->state == 0) {
        return {};
    }
    return ListedAreas(
        ReplyPtr<xcb_xinerama_query_screens_reply_t>(xcb_xinerama_query_screens_reply(
            connection, xcb_xinerama_query_screens(connection), nullptr)),
        xcb_xinerama_query_screens_screen_info_iterator, xcb_xinerama_screen_info_next,
        [](const xcb_xinerama_screen_info_t& s) {
            return TRect{s.x_org, s.y_org, s.x_org + s.width, s.y_org + s.height};
        });
}

bool Contains(const TRect& outer, const TRect& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

} // namespace

std::vector<TRect> SeenMonitors(const std::vector<TRect>& monitors, TSize root) {
    std::vector<TRect> clipped;
    for (const TRect& m : monitors) {
        const TRect r = Intersect(m, TRect{0, 0, root.Width, root.Height});
        if (!r.IsEmpty()) {
            clipped.push_back(r);
        }
    }
    std::vector<TRect> out;
    for (std::size_t i = 0; i < clipped.size(); ++i) {
        // Inside a larger one, or the same as one before it (the first of equal ones stays).
        bool covered = false;
        for (std::size_t j = 0; j < clipped.size() && !covered; ++j) {
            if (j == i || !Contains(clipped[j], clipped[i])) {
                continue;
            }
            // Of equal areas only an earlier one covers, otherwise two mirrored outputs would drop
            // each other. With A = 1920x1080, the same again as B, and C = 1280x720, all at 0,0: A
            // stays (B is equal but later), B goes (A is equal and earlier), C goes (A is larger).
            covered = clipped[j] != clipped[i] || j < i;
        }
        if (!covered) {
            out.push_back(clipped[i]);
        }
    }
    return out;
}

std::vector<TRect> ReportedMonitors(const char* display) {
    int screenNumber = 0;
    // Even a failed xcb_connect returns an object that has to be released, so the disconnect below
    // stands outside the check.
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    std::vector<TRect> out;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
            xcb_screen_next(&it);
        }
        if (it.rem > 0) {
            // A server of several screens joined by Xinerama (a nested server) reports its
            // first screen alone as RandR's one monitor: the heads then tell more.
            // Compared once cleaned: a mirrored output counts once in either list.
            const TSize root{it.data->width_in_pixels, it.data->height_in_pixels};
            out = SeenMonitors(RandrMonitors(connection, it.data->root), root);
            std::vector<TRect> heads = SeenMonitors(XineramaHeads(connection), root);
            // Only a longer list replaces RandR's, so a tie keeps RandR's areas; with none from
            // RandR, a single head is enough.
            if (heads.size() > out.size()) {
                out = std::move(heads);
            }
        }
    }
    xcb_disconnect(connection);
    return out;
}

} // namespace ui::x11
