// A test's stand-in for the window that an idle-time daemon gives its screen saver: a plain
// window of the size and place asked for, filled with one colour, mapped, its id printed on
// standard output. It stays until it is sent SIGTERM, and then
// reports on standard output how many child windows it has, so a test can tell that the saver
// left none behind. With "backing-store" the server keeps the window's pixels in a store of its
// own (backing store Always), as the X screen-saver daemon asks for its window.
//
// Usage: saver-parent-window WIDTH HEIGHT X Y RRGGBB [backing-store]

#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool backingStore = argc == 7 && std::strcmp(argv[6], "backing-store") == 0;
    if (argc != 6 && !backingStore) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT X Y RRGGBB [backing-store]\n", argv[0]);
        return 2;
    }
    const auto width = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const auto height = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const auto x = static_cast<std::int16_t>(std::atoi(argv[3]));
    const auto y = static_cast<std::int16_t>(std::atoi(argv[4]));
    const auto colour = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 16));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Override-redirect: placed where asked even under a window manager.
    const std::uint32_t values[] = {
        colour, backingStore ? XCB_BACKING_STORE_ALWAYS : XCB_BACKING_STORE_NOT_USEFUL, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BACKING_STORE | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    // The id is printed once the window is on screen.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("0x%x\n", window);
    std::fflush(stdout);

    // Blocked, so that SIGTERM ends only the wait and the children can still be counted.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    int signal = 0;
    sigwait(&term, &signal);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    std::printf("children %d\n", tree != nullptr ? tree->children_len : -1);
    std::free(tree);
    xcb_disconnect(c);
    return 0;
}
