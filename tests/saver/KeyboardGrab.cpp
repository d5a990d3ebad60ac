// A test's probe of the keyboard grab: tries to grab the keyboard of $DISPLAY on the root
// window and prints "free" when it got it (then lets it go at once) or "taken" when another
// client holds it, so that a test can tell whether a saver that should be gone still holds it.
//
// Usage: saver-keyboard-grab

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_grab_keyboard_reply_t* reply =
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    if (reply == nullptr) {
        std::fprintf(stderr, "no answer to the grab\n");
        xcb_disconnect(c);
        return 1;
    }
    const bool free = reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (free) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    }
    std::printf("%s\n", free ? "free" : "taken");
    xcb_disconnect(c);
    return 0;
}
