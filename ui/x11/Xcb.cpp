/*
 * Looks up a window's visual in the server's setup data and decides from it, without a request,
 * whether pixels can be sent unconverted.
 */
#include "ui/x11/Xcb.h"

namespace ui::x11 {

// The result points into the setup, so it is valid only as long as the connection.
const xcb_visualtype_t* VisualOf(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem > 0;
         xcb_screen_next(&s)) {
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0;
             xcb_depth_next(&d)) {
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0;
                 xcb_visualtype_next(&v)) {
                if (v.data->visual_id == id) {
                    return v.data;
                }
            }
        }
    }
    return nullptr;
}

bool TakesLibraryPixels(const xcb_setup_t* setup, std::uint8_t depth,
                        const xcb_visualtype_t* visual) {
    if (visual == nullptr || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (depth != 24 && depth != 32) || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual->red_mask != 0xFF0000u || visual->green_mask != 0xFF00u ||
        visual->blue_mask != 0xFFu) {
        return false;
    }
    // Depth is not storage size: a server may pack depth 24 into 24 bits a pixel, which is refused
    // here. A depth without a listed format is refused too.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0;
         xcb_format_next(&f)) {
        if (f.data->depth == depth) {
            return f.data->bits_per_pixel == 32;
        }
    }
    return false;
}

} // namespace ui::x11
