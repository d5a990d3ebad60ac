#include "ui/x11/Monitors.h"

#include "ui/x11/Xcb.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

namespace ui::x11 {

namespace {

std::vector<TRect> RandrMonitors(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<TRect> out;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0) {
        return out;
    }
    ReplyPtr<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    if (version == nullptr || (version->major_version == 1 && version->minor_version < 5) ||
        version->major_version < 1) {
        return out;
    }
    ReplyPtr<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (monitors == nullptr) {
        return out;
    }
    for (xcb_randr_monitor_info_iterator_t it =
             xcb_randr_get_monitors_monitors_iterator(monitors.get());
         it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width > 0 && m.height > 0) {
            out.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
        }
    }
    return out;
}

std::vector<TRect> XineramaHeads(xcb_connection_t* connection) {
    std::vector<TRect> out;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_xinerama_id);
    if (extension == nullptr || extension->present == 0) {
        return out;
    }
    ReplyPtr<xcb_xinerama_is_active_reply_t> active(
        xcb_xinerama_is_active_reply(connection, xcb_xinerama_is_active(connection), nullptr));
    if (active == nullptr || active->state == 0) {
        return out;
    }
    ReplyPtr<xcb_xinerama_query_screens_reply_t> screens(xcb_xinerama_query_screens_reply(
        connection, xcb_xinerama_query_screens(connection), nullptr));
    if (screens == nullptr) {
        return out;
    }
    for (xcb_xinerama_screen_info_iterator_t it =
             xcb_xinerama_query_screens_screen_info_iterator(screens.get());
         it.rem > 0; xcb_xinerama_screen_info_next(&it)) {
        const xcb_xinerama_screen_info_t& s = *it.data;
        if (s.width > 0 && s.height > 0) {
            out.push_back({s.x_org, s.y_org, s.x_org + s.width, s.y_org + s.height});
        }
    }
    return out;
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
            if (heads.size() > out.size()) {
                out = std::move(heads);
            }
        }
    }
    xcb_disconnect(connection);
    return out;
}

} // namespace ui::x11
