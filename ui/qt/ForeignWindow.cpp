#include "ui/qt/ForeignWindow.h"

#include "ui/qt/Xcb.h"

#include "ui/Exceptions.h"
#include "ui/Forms.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ui::qt {

namespace {

std::string Hex(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == number) {
            return it.data;
        }
    }
    return nullptr;
}

class ForeignWindow final : public NativeWindow {
public:
    ForeignWindow(TForm& form, std::uint32_t windowId, const char* display,
                  std::function<void()> gone)
        : form_(form), gone_(std::move(gone)) {
        int screenNumber = 0;
        connection_ = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            throw Exception("impossible de joindre l'affichage " +
                            std::string(display != nullptr ? display : ""));
        }
        try {
            Open(windowId, screenNumber);
        } catch (...) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            throw;
        }
    }

    ~ForeignWindow() override {
        if (gc_ != 0) {
            xcb_free_gc(connection_, gc_);
        }
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }

    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // The window is its owner's to show and hide.
    void Show(ShowState) override {}
    void Hide() override {}
    void SetEnabled(bool) override {}
    TSize ClientSize() const override { return size_; }
    void ControlChanged(TControl&) override {}

    void PushPixels(const TRect& area) override {
        if (lost_) {
            return;
        }
        const TBitmap& surface = form_.Surface();
        const TRect r = Intersect(area, TRect{0, 0, std::min(surface.Width(), size_.Width),
                                              std::min(surface.Height(), size_.Height)});
        if (r.IsEmpty()) {
            return;
        }
        // A request holds at most max_rows_ rows of the surface's width; narrower areas hold
        // more. The rows are copied out because an area's rows are not contiguous in the
        // surface unless it spans its whole width.
        const auto width = static_cast<std::size_t>(r.Width());
        const int rowsPerPut = std::max(1, static_cast<int>(max_put_pixels_ / width));
        for (int top = r.Top; top < r.Bottom; top += rowsPerPut) {
            const int rows = std::min(rowsPerPut, r.Bottom - top);
            buffer_.resize(width * static_cast<std::size_t>(rows));
            for (int y = 0; y < rows; ++y) {
                const TPixel* row = surface.ScanLine(top + y) + r.Left;
                std::copy(row, row + width,
                          buffer_.begin() +
                              static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(width));
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(r.Left), static_cast<std::int16_t>(top), 0,
                          depth_, static_cast<std::uint32_t>(buffer_.size() * sizeof(TPixel)),
                          reinterpret_cast<const std::uint8_t*>(buffer_.data()));
        }
        xcb_flush(connection_);
        PollEvents();
    }

private:
    void Open(std::uint32_t windowId, int screenNumber) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_screen_t* screen = ScreenOf(setup, screenNumber);
        if (screen == nullptr) {
            throw Exception("l'écran " + std::to_string(screenNumber) + " n'existe pas");
        }
        window_ = windowId != 0 ? windowId : screen->root;
        const std::string name = windowId != 0 ? "la fenêtre " + Hex(window_) : "la fenêtre racine";

        // Its owner may resize it under the rain: the size is followed from the notices of
        // its structure, asked for before its size is read so that no change falls between.
        // Its exposes go to the library, as those of a window of the program's own do. Each
        // client has its own mask on a window, so this takes nothing from the owner.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &mask);

        xcb_generic_error_t* error = nullptr;
        ReplyPtr<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), &error));
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes;
        if (geometry != nullptr) {
            attributes.reset(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window_), &error));
        }
        std::free(error);
        // A pixmap id answers the geometry request too, but has no window attributes.
        if (geometry == nullptr || attributes == nullptr) {
            throw Exception(name + " n'existe pas");
        }
        if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            throw Exception(name + " ne reçoit pas de dessin");
        }
        if (!TakesLibraryPixels(setup, geometry->depth, VisualOf(setup, attributes->visual))) {
            throw Exception(name + " a un format de pixels non pris en charge (profondeur " +
                            std::to_string(geometry->depth) + ")");
        }
        depth_ = geometry->depth;
        size_ = {geometry->width, geometry->height};

        // A request's length is counted in 4-byte units; the put's own fields take 24 bytes.
        const std::uint32_t maxUnits = xcb_get_maximum_request_length(connection_);
        max_put_pixels_ = std::max<std::size_t>(1, maxUnits > 8 ? maxUnits - 8 : 1);

        gc_ = xcb_generate_id(connection_);
        xcb_void_cookie_t created = xcb_create_gc_checked(connection_, gc_, window_, 0, nullptr);
        if (xcb_generic_error_t* failed = xcb_request_check(connection_, created)) {
            std::free(failed);
            gc_ = 0;
            throw Exception(name + " ne reçoit pas de dessin");
        }
    }

    // Errors of the puts arrive later as events; a window that is gone ends the run. A new
    // size of the window is taken as its client size, which the form follows at its next
    // tick. An expose is posted to the library, which paints the area at its next step.
    void PollEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == 0) {
                const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
                if (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE ||
                    error->error_code == XCB_G_CONTEXT || error->error_code == XCB_MATCH) {
                    lost_ = true;
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configure =
                    reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                if (configure->window == window_) {
                    size_ = {configure->width, configure->height};
                }
            } else if (type == XCB_EXPOSE) {
                const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
                if (expose->window == window_) {
                    form_.Application().PostInput(InputEvent::Expose(
                        form_, TRect{expose->x, expose->y, expose->x + expose->width,
                                     expose->y + expose->height}));
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_) {
                    lost_ = true;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_) != 0) {
            lost_ = true;
        }
        if (lost_ && gone_) {
            gone_();
        }
    }

    TForm& form_;
    std::function<void()> gone_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 24;
    TSize size_;
    std::size_t max_put_pixels_ = 1;
    std::vector<TPixel> buffer_;
    bool lost_ = false;
};

} // namespace

std::unique_ptr<NativeWindow> OpenForeignWindow(TForm& form, std::uint32_t windowId,
                                                const char* display, std::function<void()> gone) {
    return std::make_unique<ForeignWindow>(form, windowId, display, std::move(gone));
}

} // namespace ui::qt
