// A test's probe of the mouse pointer: moves the pointer of $DISPLAY to the device pixel (x, y)
// of the root window, then prints "shown" when the cursor that the server shows there has a
// pixel that is not wholly transparent, "hidden" when it has none (the XFixes extension's
// picture of the cursor on screen), so that a test can tell whether a window hides it.
//
// Usage: saver-pointer-shown x y

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s x y\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
    if (version == nullptr) {
        std::fprintf(stderr, "no XFixes extension\n");
        xcb_disconnect(c);
        return 1;
    }
    std::free(version);
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0,
                     static_cast<std::int16_t>(std::atoi(argv[1])),
                     static_cast<std::int16_t>(std::atoi(argv[2])));
    // A round trip: the server has moved the pointer, and taken the cursor of the window
    // under it, before the picture is asked for.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_xfixes_get_cursor_image_reply_t* image =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (image == nullptr) {
        std::fprintf(stderr, "no answer for the cursor's picture\n");
        xcb_disconnect(c);
        return 1;
    }
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image);
    bool shown = false;
    for (int i = 0; i < count && !shown; ++i) {
        shown = (pixels[i] >> 24) != 0; // ARGB: the alpha
    }
    std::free(image);
    std::printf("%s\n", shown ? "shown" : "hidden");
    xcb_disconnect(c);
    return 0;
}
