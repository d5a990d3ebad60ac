#include "ui/x11/ForeignWindow.h"

#include "ui/x11/ShmImage.h"
#include "ui/x11/Xcb.h"

#include "ui/Exceptions.h"
#include "ui/Forms.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ui::x11 {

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

class XcbWindow final : public ForeignWindow {
public:
    XcbWindow(TForm& form, const char* display, EventQueue queue)
        : form_(form), queue_(std::move(queue)) {
        int screenNumber = 0;
        connection_ = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            throw Exception("impossible de joindre l'affichage " +
                            std::string(display != nullptr ? display : ""));
        }
        screen_ = ScreenOf(xcb_get_setup(connection_), screenNumber);
        if (screen_ == nullptr) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            throw Exception("l'écran " + std::to_string(screenNumber) + " n'existe pas");
        }
    }

    ~XcbWindow() override {
        if (connection_ == nullptr) {
            return;
        }
        image_.reset();
        if (gc_ != 0) {
            xcb_free_gc(connection_, gc_);
        }
        if (owned_ && !lost_) {
            xcb_destroy_window(connection_, window_);
        } else if (!lost_ && owner_backing_store_ != XCB_BACKING_STORE_NOT_USEFUL) {
            // The owner gets its window back as it gave it.
            const std::uint32_t kept = owner_backing_store_;
            xcb_change_window_attributes(connection_, window_, XCB_CW_BACKING_STORE, &kept);
        }
        if (!owned_ && !lost_ && window_ == screen_->root) {
            // The root window keeps what was drawn on it: it gets its own background again,
            // and whoever paints it (a desktop) an expose to paint it anew.
            xcb_clear_area(connection_, 1, window_, 0, 0, 0, 0);
        }
        if (cursor_ != 0) {
            xcb_free_cursor(connection_, cursor_);
        }
        // A round trip: the server has then carried out every put still queued and the lines
        // above, so the window is as it is left when the run ends, not a moment later.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
    }

    XcbWindow(const XcbWindow&) = delete;
    XcbWindow& operator=(const XcbWindow&) = delete;

    // Opens the window `windowId` (0: the root window). On failure the connection is closed
    // by the destructor.
    void Open(std::uint32_t windowId, const std::function<int(int, int)>& scaleAt) {
        window_ = windowId != 0 ? windowId : screen_->root;
        name_ = windowId != 0 ? "la fenêtre " + Hex(window_) : "la fenêtre racine";
        Attach(XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE, scaleAt);
    }

    // Makes the window over the monitor and opens it.
    void Create(const Monitor& monitor, bool takesKeyboard) {
        const TRect area = monitor.Area;
        owned_ = true;
        window_ = xcb_generate_id(connection_);
        name_ = "la fenêtre " + Hex(window_);
        cursor_ = InvisibleCursor();
        // Override-redirect: placed where asked and kept above, with or without a window
        // manager, as screen savers' windows are. The pointer over it shows nothing: the
        // rain is there to be looked at, and a pointer in its middle only hides part of it.
        const std::uint32_t values[] = {screen_->black_pixel, 1, cursor_};
        xcb_void_cookie_t made = xcb_create_window_checked(
            connection_, XCB_COPY_FROM_PARENT, window_, screen_->root,
            static_cast<std::int16_t>(area.Left), static_cast<std::int16_t>(area.Top),
            static_cast<std::uint16_t>(std::max(1, area.Width())),
            static_cast<std::uint16_t>(std::max(1, area.Height())), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
        if (xcb_generic_error_t* failed = xcb_request_check(connection_, made)) {
            std::free(failed);
            owned_ = false;
            throw Exception("impossible de créer une fenêtre sur l'affichage");
        }
        const char title[] = "pluie-saver";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, sizeof title - 1, title);
        const int scale = std::max(1, monitor.Scale);
        Attach(XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE |
                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                   XCB_EVENT_MASK_KEY_PRESS,
               [scale](int, int) { return scale; });
        xcb_map_window(connection_, window_);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (takesKeyboard) {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_,
                                XCB_CURRENT_TIME);
            ReplyPtr<xcb_grab_keyboard_reply_t> grab(
                xcb_grab_keyboard_reply(connection_,
                                        xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                        nullptr));
            // Without the grab (another program holds the keyboard) a key press in the window
            // still reaches it once it has the focus.
            static_cast<void>(grab);
        }
        xcb_flush(connection_);
    }

    // The window is its owner's to show and hide.
    void Show(ShowState) override {}
    void Hide() override {}
    void SetEnabled(bool) override {}
    TSize ClientSize() const override {
        return {(device_size_.Width + scale_ - 1) / scale_,
                (device_size_.Height + scale_ - 1) / scale_};
    }
    void ControlChanged(TControl&) override {}

    // At scale 1 on a server with shared memory, the surface lives in a segment that the
    // server reads itself: a push is then one small request instead of the pixels.
    std::shared_ptr<TPixel[]> SurfaceMemory(TSize size) override {
        image_.reset();
        if (lost_ || scale_ != 1) {
            return nullptr;
        }
        image_ = ShmImage::Create(connection_, window_, size);
        return image_ != nullptr ? image_->Memory() : nullptr;
    }

    void PushPixels(const TRect& area) override {
        if (lost_) {
            return;
        }
        const TBitmap& surface = form_.Surface();
        const TRect source = Intersect(area, TRect{0, 0, surface.Width(), surface.Height()});
        if (image_ != nullptr && image_->Size() == TSize{surface.Width(), surface.Height()}) {
            image_->Put(Intersect(source, TRect{0, 0, device_size_.Width, device_size_.Height}));
            return;
        }
        // The area on the window, in device pixels, clipped to the window.
        const TRect r = Intersect(TRect{source.Left * scale_, source.Top * scale_,
                                        source.Right * scale_, source.Bottom * scale_},
                                  TRect{0, 0, device_size_.Width, device_size_.Height});
        if (source.IsEmpty() || r.IsEmpty()) {
            return;
        }
        // A request holds at most max_put_pixels_ pixels; narrower areas hold more rows. The
        // rows are copied out because an area's rows are not contiguous in the surface unless
        // it spans its whole width, and each pixel becomes scale_ x scale_ on the window.
        const auto width = static_cast<std::size_t>(r.Width());
        const int rowsPerPut = std::max(1, static_cast<int>(max_put_pixels_ / width));
        for (int top = r.Top; top < r.Bottom; top += rowsPerPut) {
            const int rows = std::min(rowsPerPut, r.Bottom - top);
            buffer_.resize(width * static_cast<std::size_t>(rows));
            for (int y = 0; y < rows; ++y) {
                const TPixel* row = surface.ScanLine((top + y) / scale_);
                TPixel* out = buffer_.data() +
                              static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(width);
                if (scale_ == 1) {
                    std::copy(row + r.Left, row + r.Right, out);
                } else {
                    for (int x = r.Left; x < r.Right; ++x) {
                        *out++ = row[x / scale_];
                    }
                }
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(r.Left), static_cast<std::int16_t>(top), 0,
                          depth_, static_cast<std::uint32_t>(buffer_.size() * sizeof(TPixel)),
                          reinterpret_cast<const std::uint8_t*>(buffer_.data()));
        }
        xcb_flush(connection_);
    }

    int Descriptor() const override { return xcb_get_file_descriptor(connection_); }
    bool Gone() const override { return lost_; }

    // Errors of the puts arrive later as events: one on the window means it is gone.
    void ReadEvents() override { Take(xcb_poll_for_event); }
    void TakeQueuedEvents() override { Take(xcb_poll_for_queued_event); }

private:
    // Reads the events that `next` gives one by one until it gives none.
    void Take(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        if (lost_) {
            return;
        }
        while (xcb_generic_event_t* event = next(connection_)) {
            Read(*event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection_) != 0) {
            lost_ = true;
        }
        if (lost_) {
            image_.reset();
            queue_(WindowEvent::WindowGone(form_));
        }
    }

    void Read(const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == 0) {
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
            if (error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE ||
                error.error_code == XCB_G_CONTEXT || error.error_code == XCB_MATCH) {
                lost_ = true;
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (configure.window == window_) {
                device_size_ = {configure.width, configure.height};
            }
        } else if (type == XCB_EXPOSE) {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (expose.window == window_) {
                // In the form's pixels: every one that the exposed area touches.
                const TRect area{expose.x / scale_, expose.y / scale_,
                                 (expose.x + expose.width + scale_ - 1) / scale_,
                                 (expose.y + expose.height + scale_ - 1) / scale_};
                if (owner_backing_store_ != XCB_BACKING_STORE_NOT_USEFUL) {
                    // What the owner's store would have given back (see Attach).
                    PushPixels(area);
                } else {
                    queue_(WindowEvent::Expose(form_, area));
                }
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window_) {
                lost_ = true;
            }
        } else if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
            // Press and release share their layout.
            const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
            const bool press = type == XCB_BUTTON_PRESS;
            if (button.detail == 4 || button.detail == 5) {
                // The wheel: a press for each notch, away from the user (4) or towards (5).
                if (press) {
                    queue_(WindowEvent::Wheel(form_, button.detail == 4 ? 1 : -1));
                }
                return;
            }
            TMouseButton which = TMouseButton::mbLeft;
            if (button.detail == XCB_BUTTON_INDEX_2) {
                which = TMouseButton::mbMiddle;
            } else if (button.detail == XCB_BUTTON_INDEX_3) {
                which = TMouseButton::mbRight;
            } else if (button.detail != XCB_BUTTON_INDEX_1) {
                return; // the side buttons and the sideways wheel
            }
            const int x = button.event_x / scale_;
            const int y = button.event_y / scale_;
            queue_(press ? WindowEvent::MouseDown(form_, which, x, y)
                         : WindowEvent::MouseUp(form_, which, x, y));
        } else if (type == XCB_KEY_PRESS) {
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
            TShiftState shift = 0;
            if ((key.state & XCB_MOD_MASK_SHIFT) != 0) {
                shift |= ssShift;
            }
            if ((key.state & XCB_MOD_MASK_CONTROL) != 0) {
                shift |= ssCtrl;
            }
            if ((key.state & XCB_MOD_MASK_1) != 0) {
                shift |= ssAlt;
            }
            queue_(WindowEvent::KeyDown(form_, 0, shift));
        }
    }

    // A cursor of one transparent pixel.
    xcb_cursor_t InvisibleCursor() {
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 1, pixmap, screen_->root, 1, 1);
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        const std::uint32_t zero[] = {0};
        xcb_create_gc(connection_, gc, pixmap, XCB_GC_FOREGROUND, zero);
        const xcb_rectangle_t all{0, 0, 1, 1};
        xcb_poly_fill_rectangle(connection_, pixmap, gc, 1, &all);
        xcb_free_gc(connection_, gc);
        const xcb_cursor_t cursor = xcb_generate_id(connection_);
        // The mask is empty: no pixel of the cursor shows.
        xcb_create_cursor(connection_, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(connection_, pixmap);
        return cursor;
    }

    // Follows the window and checks that it takes the library's pixels.
    void Attach(std::uint32_t mask, const std::function<int(int, int)>& scaleAt) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // Its owner may resize it under the rain: the size is followed from the notices of
        // its structure, asked for before its size is read so that no change falls between.
        // Its exposes go to the library, as those of a window of the program's own do. Each
        // client has its own mask on a window, so this takes nothing from the owner.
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
            throw Exception(name_ + " n'existe pas");
        }
        if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            throw Exception(name_ + " ne reçoit pas de dessin");
        }
        if (!TakesLibraryPixels(setup, geometry->depth, VisualOf(setup, attributes->visual))) {
            throw Exception(name_ + " a un format de pixels non pris en charge (profondeur " +
                            std::to_string(geometry->depth) + ")");
        }
        depth_ = geometry->depth;
        // A window with a backing store (the X screen-saver daemon asks for one, Always) is
        // drawn into a pixmap of its own, which the server then copies onto the screen: every
        // push of the rain, up to the whole window 60 times a second, would be copied twice.
        // While the rain runs the store is off and the rain keeps what the store kept: what
        // another window uncovers is pushed again from the surface, which holds exactly what
        // the window showed (see Read). The store is the owner's again when the rain ends.
        if (!owned_ && attributes->backing_store != XCB_BACKING_STORE_NOT_USEFUL) {
            owner_backing_store_ = attributes->backing_store;
            const std::uint32_t none = XCB_BACKING_STORE_NOT_USEFUL;
            xcb_change_window_attributes(connection_, window_, XCB_CW_BACKING_STORE, &none);
        }
        device_size_ = {geometry->width, geometry->height};
        if (scaleAt) {
            // The screen is the one under the window's middle.
            ReplyPtr<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
                connection_,
                xcb_translate_coordinates(connection_, window_, screen_->root,
                                          static_cast<std::int16_t>(geometry->width / 2),
                                          static_cast<std::int16_t>(geometry->height / 2)),
                nullptr));
            scale_ = std::max(1, at != nullptr ? scaleAt(at->dst_x, at->dst_y) : scaleAt(0, 0));
        }

        // A request's length is counted in 4-byte units; the put's own fields take 24 bytes.
        const std::uint32_t maxUnits = xcb_get_maximum_request_length(connection_);
        max_put_pixels_ = std::max<std::size_t>(1, maxUnits > 8 ? maxUnits - 8 : 1);

        gc_ = xcb_generate_id(connection_);
        xcb_void_cookie_t created = xcb_create_gc_checked(connection_, gc_, window_, 0, nullptr);
        if (xcb_generic_error_t* failed = xcb_request_check(connection_, created)) {
            std::free(failed);
            gc_ = 0;
            throw Exception(name_ + " ne reçoit pas de dessin");
        }
    }

    TForm& form_;
    EventQueue queue_;
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    bool owned_ = false;
    std::string name_;
    xcb_gcontext_t gc_ = 0;
    xcb_cursor_t cursor_ = 0;
    std::uint8_t depth_ = 24;
    std::uint8_t owner_backing_store_ = XCB_BACKING_STORE_NOT_USEFUL;
    int scale_ = 1;
    TSize device_size_;
    std::size_t max_put_pixels_ = 1;
    std::vector<TPixel> buffer_;
    std::unique_ptr<ShmImage> image_;
    bool lost_ = false;
};

} // namespace

std::unique_ptr<ForeignWindow> OpenForeignWindow(TForm& form, std::uint32_t windowId,
                                                 const char* display, EventQueue queue,
                                                 const std::function<int(int, int)>& scaleAt) {
    auto window = std::make_unique<XcbWindow>(form, display, std::move(queue));
    window->Open(windowId, scaleAt);
    return window;
}

std::unique_ptr<ForeignWindow> OpenCoveringWindow(TForm& form, const Monitor& monitor,
                                                  bool takesKeyboard, const char* display,
                                                  EventQueue queue) {
    auto window = std::make_unique<XcbWindow>(form, display, std::move(queue));
    window->Create(monitor, takesKeyboard);
    return window;
}

} // namespace ui::x11
