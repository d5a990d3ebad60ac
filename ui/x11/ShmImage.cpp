/*
 * Shares one block of memory between this process and the X server and paints a window from it.
 * Create checks the window's pixel layout, makes the segment, attaches it on both sides and only
 * then hands out an image; a refusal on the way gives null with what was made so far released. Put
 * and Fill draw through the one graphics context made there. The connection is borrowed, so it
 * must outlive the image.
 */
#include "ui/x11/ShmImage.h"

#include "ui/x11/Xcb.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace ui::x11 {

bool ShmImage::Available(xcb_connection_t* connection) {
    if (connection == nullptr) {
        return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    return extension != nullptr && extension->present != 0;
}

std::unique_ptr<ShmImage> ShmImage::Create(xcb_connection_t* connection, std::uint32_t window,
                                           TSize size) {
    if (window == 0 || size.Width <= 0 || size.Height <= 0 || !Available(connection)) {
        return nullptr;
    }
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!geometry || !attributes) {
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_visualtype_t* visual = VisualOf(setup, attributes->visual);
    if (!TakesLibraryPixels(setup, geometry->depth, visual)) {
        return nullptr;
    }

    // Widened before multiplying, so that the product is not computed in int: 1920 x 1080 pixels
    // of 4 bytes are 8294400 bytes.
    const std::size_t bytes = static_cast<std::size_t>(size.Width) *
                              static_cast<std::size_t>(size.Height) * sizeof(TPixel);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return nullptr;
    }
    void* address = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null. Nothing owns the segment yet, so its id is removed by
    // hand.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    // The memory goes with its last holder (the form's surface or this image); the segment
    // itself disappears once both this process and the server have let it go, also when the
    // program dies.
    std::shared_ptr<TPixel[]> memory(static_cast<TPixel*>(address),
                                     [](TPixel* pixels) { shmdt(pixels); });
    auto image = std::unique_ptr<ShmImage>(new ShmImage);
    image->connection_ = connection;
    image->window_ = window;
    image->depth_ = geometry->depth;
    image->size_ = size;
    image->segment_ = xcb_generate_id(connection);
    // The checked request waits for the server's answer, so the server has attached the segment or
    // refused it before the id is marked for removal below. Removing it earlier could make the
    // attach fail.
    ReplyPtr<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, image->segment_,
                                                             static_cast<std::uint32_t>(id), 0)));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // Zero keeps the destructor from detaching a segment that the server never attached.
        image->segment_ = 0;
        return nullptr;
    }
    image->memory_ = std::move(memory);
    image->gc_ = xcb_generate_id(connection);
    // Turns graphics exposures off, so that copies through this context send no exposure events.
    const std::uint32_t values[] = {0};
    xcb_create_gc(connection, image->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, values);
    return image;
}

// Runs before memory_ is let go; a surface that still holds the pixels can go on using them. The
// requests are only buffered until the flush.
ShmImage::~ShmImage() {
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
    }
    if (segment_ != 0) {
        xcb_shm_detach(connection_, segment_);
    }
    xcb_flush(connection_);
}

void ShmImage::Put(const TRect& area) {
    const TRect r = Intersect(area, TRect{0, 0, size_.Width, size_.Height});
    if (r.IsEmpty()) {
        return;
    }
    // The image lies at the window's origin, so source and target corner are the same. For a
    // 100x50 image, the area -10,20 to 60,80 is clipped to 0,20 to 60,50: 60x30 pixels from 0,20
    // to 0,20.
    xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(size_.Width),
                      static_cast<std::uint16_t>(size_.Height), static_cast<std::uint16_t>(r.Left),
                      static_cast<std::uint16_t>(r.Top), static_cast<std::uint16_t>(r.Width()),
                      static_cast<std::uint16_t>(r.Height()), static_cast<std::int16_t>(r.Left),
                      static_cast<std::int16_t>(r.Top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segment_, 0);
    xcb_flush(connection_);
}

void ShmImage::Fill(const TRect& area, TPixel colour) {
    if (area.IsEmpty()) {
        return;
    }
    // Drops the top byte: 0xFF102030 becomes 0x102030. The colour stays in the context, which does
    // no harm to Put, as a ZPixmap ignores the foreground.
    const std::uint32_t foreground[] = {colour & 0xFFFFFFu};
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, foreground);
    const xcb_rectangle_t rectangle{
        static_cast<std::int16_t>(area.Left), static_cast<std::int16_t>(area.Top),
        static_cast<std::uint16_t>(area.Width()), static_cast<std::uint16_t>(area.Height())};
    xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rectangle);
    xcb_flush(connection_);
}

} // namespace ui::x11
