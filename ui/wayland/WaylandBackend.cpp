#include "ui/wayland/WaylandBackend.h"

#include "ui/wayland/Connection.h"
#include "ui/wayland/Frames.h"

#include "ui/Exceptions.h"
#include "ui/Forms.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ui::wayland {

namespace {

// Pixels mapped from a shared-memory file, unmapped with the last holder: the window's buffer
// and, when the form's surface lives in it, the surface too.
struct Mapping {
    void* Data = nullptr;
    std::size_t Bytes = 0;
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (Data != nullptr) {
            munmap(Data, Bytes);
        }
    }
};

class LayerWindow;

// One wl_shm buffer of device pixels.
struct Buffer {
    LayerWindow* Owner = nullptr;
    int Index = 0;
    TSize Size;
    std::shared_ptr<Mapping> Memory;
    wl_buffer* Proxy = nullptr;

    TPixel* Pixels() const { return static_cast<TPixel*>(Memory->Data); }
    ~Buffer() {
        if (Proxy != nullptr) {
            wl_buffer_destroy(Proxy);
        }
    }
};

std::unique_ptr<Buffer> MakeBuffer(wl_shm* shm, TSize size) {
    const auto stride = static_cast<std::size_t>(size.Width) * sizeof(TPixel);
    const std::size_t bytes = stride * static_cast<std::size_t>(size.Height);
    const int fd = memfd_create("pluie-surface", MFD_CLOEXEC);
    if (fd < 0) {
        throw Exception(std::string("impossible de créer la mémoire partagée : ") +
                        std::strerror(errno));
    }
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        const int error = errno;
        close(fd);
        throw Exception(std::string("impossible de créer la mémoire partagée : ") +
                        std::strerror(error));
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->Data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping->Data == MAP_FAILED) {
        const int error = errno;
        mapping->Data = nullptr;
        close(fd);
        throw Exception(std::string("impossible de projeter la mémoire partagée : ") +
                        std::strerror(error));
    }
    mapping->Bytes = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    auto buffer = std::make_unique<Buffer>();
    buffer->Size = size;
    buffer->Memory = std::move(mapping);
    buffer->Proxy = wl_shm_pool_create_buffer(pool, 0, size.Width, size.Height,
                                              static_cast<std::int32_t>(stride),
                                              WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; the pool and the file are not needed any more.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

class LayerWindow final : public NativeWindow, public Connection::OutputFollower {
public:
    LayerWindow(Connection& connection, TForm& form, const Monitor& monitor)
        : connection_(connection), form_(form), output_(monitor.Id) {
        wl_output* output = connection_.OutputProxy(output_);
        std::optional<Monitor> current = connection_.Outputs().MonitorOf(output_);
        if (output == nullptr || !current) {
            // The output went away before its window came (between the supervisor's look at
            // the outputs and this connection's): the window is gone as it is made, as if the
            // output had gone under it.
            const int scale = std::max(1, monitor.Scale);
            size_ = {std::max(1, monitor.Area.Width() / scale),
                     std::max(1, monitor.Area.Height() / scale)};
            Closed();
            return;
        }
        scale_ = current->Scale;
        if (const OutputList::Entry* e = connection_.Outputs().Find(output_)) {
            refresh_ = PeriodOfRefresh(e->Current.RefreshMilliHz);
        }
        surface_ = wl_compositor_create_surface(connection_.Compositor());
        layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.LayerShell(), surface_, output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pluie");
        zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
        // The whole output: held to its four edges with the size left to the compositor, over
        // the room that panels keep, with every key.
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        zwlr_layer_surface_v1_set_anchor(
            layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        wl_surface_set_buffer_scale(surface_, scale_);
        wl_surface_commit(surface_);
        connection_.AddSurface(surface_, form_);
        connection_.AddFollower(this);
        // The compositor answers the first commit with the surface's size before the round
        // trip's end.
        if (!connection_.Roundtrip()) {
            Destroy();
            throw BackendFailure(kConnectionLost);
        }
        if (closed_) {
            // Its output went away meanwhile: WindowGone is on its way to the form.
            Destroy();
            return;
        }
        if (!configured_) {
            Destroy();
            throw Exception("le compositeur n'a pas placé de surface sur la sortie " +
                            std::to_string(output_));
        }
    }

    ~LayerWindow() override { Destroy(); }
    LayerWindow(const LayerWindow&) = delete;
    LayerWindow& operator=(const LayerWindow&) = delete;

    // The surface shows from its first buffer on, and goes with the window.
    void Show(ShowState) override {}
    void Hide() override {}
    void SetEnabled(bool) override {}
    TSize ClientSize() const override { return size_; }
    void ControlChanged(TControl&) override {}
    Duration FramePeriod() const override { return meter_.Period(refresh_); }

    // At scale 1 the form's surface is the buffer that the compositor reads itself: a push
    // copies nothing. At a larger scale the form's pixels are magnified into two buffers of
    // device pixels, which take turns.
    std::shared_ptr<TPixel[]> SurfaceMemory(TSize size) override {
        live_.reset();
        ring_buffers_.clear();
        pending_ = TRect{}; // the new surface is pushed whole
        if (closed_ || scale_ != 1 || size.Width <= 0 || size.Height <= 0) {
            return nullptr;
        }
        live_ = MakeBuffer(connection_.Shm(), size);
        live_->Owner = this;
        wl_buffer_add_listener(live_->Proxy, &kBufferListener, live_.get());
        // The surface's pixels hold the mapping: it outlives the buffer if the form keeps
        // its surface longer than its window.
        return std::shared_ptr<TPixel[]>(live_->Memory, live_->Pixels());
    }

    void PushPixels(const TRect& area) override {
        if (closed_) {
            return;
        }
        const TBitmap& surface = form_.Surface();
        const TRect r = Intersect(area, TRect{0, 0, surface.Width(), surface.Height()});
        if (r.IsEmpty()) {
            return;
        }
        pending_ = pending_.IsEmpty() ? r : Union(pending_, r);
        if (frame_ != nullptr) {
            // The previous frame's callback may have come meanwhile without a wait to read it
            // (the rain pushes before it busy-waits): read what has arrived, which presents
            // the pending area at once if it has.
            if (connection_.ReadEvents(Duration::zero()) == Connection::Read::Lost) {
                throw BackendFailure(kConnectionLost);
            }
        }
        if (frame_ == nullptr && !closed_) {
            Present(false);
        }
        if (!connection_.Flush()) {
            throw BackendFailure(kConnectionLost);
        }
    }

    // The output's properties changed: its scale is followed from the next frame on (the
    // compositor sends the new size in logical pixels with a configure).
    void OutputChanged(std::uint32_t name) override {
        if (name != output_) {
            return;
        }
        if (std::optional<Monitor> m = connection_.Outputs().MonitorOf(name)) {
            if (m->Scale != scale_) {
                scale_ = m->Scale;
                wl_surface_set_buffer_scale(surface_, scale_);
                pending_ = TRect{0, 0, form_.Surface().Width(), form_.Surface().Height()};
            }
        }
        if (const OutputList::Entry* e = connection_.Outputs().Find(name)) {
            refresh_ = PeriodOfRefresh(e->Current.RefreshMilliHz);
        }
    }

private:
    // Commits the pending area in a buffer the compositor does not hold, with a frame
    // callback; without one, the area waits for a release.
    void Present(bool backToBack) {
        const TBitmap& surface = form_.Surface();
        const TSize formSize{surface.Width(), surface.Height()};
        // What was pending for a surface of another size (before the form followed its
        // window) is clipped to this one.
        pending_ = Intersect(pending_, TRect{0, 0, formSize.Width, formSize.Height});
        if (pending_.IsEmpty()) {
            return;
        }
        Buffer* target = nullptr;
        TRect damage;
        if (live_ != nullptr && scale_ == 1 && live_->Size == formSize &&
            surface.ScanLine(0) == live_->Pixels()) {
            // The surface itself: what the compositor reads is what was drawn.
            target = live_.get();
            damage = pending_;
        } else {
            const TSize device{formSize.Width * scale_, formSize.Height * scale_};
            if (ring_buffers_.empty() || ring_buffers_.front()->Size != device) {
                ring_buffers_.clear();
                ring_ = BufferRing(BufferRing::kMax);
                ring_.Changed(TRect{0, 0, formSize.Width, formSize.Height});
                for (int i = 0; i < ring_.Count(); ++i) {
                    auto b = MakeBuffer(connection_.Shm(), device);
                    b->Owner = this;
                    b->Index = i;
                    wl_buffer_add_listener(b->Proxy, &kBufferListener, b.get());
                    ring_buffers_.push_back(std::move(b));
                }
            }
            ring_.Changed(pending_);
            const int free = ring_.Free();
            if (free < 0) {
                return; // waits for a release
            }
            target = ring_buffers_[static_cast<std::size_t>(free)].get();
            const TRect lacking = ring_.Take(free);
            Magnify(surface.ScanLine(0), formSize.Width, target->Pixels(), device.Width,
                    lacking, scale_);
            damage = DeviceRect(pending_, scale_);
        }
        wl_surface_attach(surface_, target->Proxy, 0, 0);
        wl_surface_damage_buffer(surface_, damage.Left, damage.Top, damage.Width(),
                                 damage.Height());
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &kFrameListener, this);
        frame_back_to_back_ = backToBack;
        wl_surface_commit(surface_);
        pending_ = TRect{};
    }

    void FrameDone(std::uint32_t ms) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
        meter_.Done(ms, frame_back_to_back_);
        if (!pending_.IsEmpty() && !closed_) {
            Present(true);
        }
    }

    void Released(Buffer& buffer) {
        if (&buffer == live_.get()) {
            return;
        }
        ring_.Released(buffer.Index);
        if (!pending_.IsEmpty() && frame_ == nullptr && !closed_) {
            Present(false);
        }
    }

    void Configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
        zwlr_layer_surface_v1_ack_configure(layer_, serial);
        TSize size{static_cast<int>(width), static_cast<int>(height)};
        if (size.Width == 0 || size.Height == 0) {
            // Left to the client: the output's whole area in its logical pixels.
            if (std::optional<Monitor> m = connection_.Outputs().MonitorOf(output_)) {
                size = {(m->Area.Width() + scale_ - 1) / scale_,
                        (m->Area.Height() + scale_ - 1) / scale_};
            }
        }
        size_ = size;
        configured_ = true;
    }

    void Closed() {
        if (closed_) {
            return;
        }
        closed_ = true;
        pending_ = TRect{};
        // Nothing shows any more; the form hears of it at the next Poll or Wait.
        connection_.Queue(WindowEvent::WindowGone(form_));
    }

    void Destroy() {
        if (surface_ == nullptr) {
            return;
        }
        connection_.RemoveSurface(surface_);
        connection_.RemoveFollower(this);
        if (frame_ != nullptr) {
            wl_callback_destroy(frame_);
            frame_ = nullptr;
        }
        zwlr_layer_surface_v1_destroy(layer_);
        wl_surface_destroy(surface_);
        surface_ = nullptr;
        live_.reset();
        ring_buffers_.clear();
        connection_.Flush();
    }

    static void OnConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial,
                            std::uint32_t width, std::uint32_t height) {
        static_cast<LayerWindow*>(data)->Configure(serial, width, height);
    }
    static void OnClosed(void* data, zwlr_layer_surface_v1*) {
        static_cast<LayerWindow*>(data)->Closed();
    }
    static void OnFrameDone(void* data, wl_callback*, std::uint32_t ms) {
        static_cast<LayerWindow*>(data)->FrameDone(ms);
    }
    static void OnRelease(void* data, wl_buffer*) {
        auto* buffer = static_cast<Buffer*>(data);
        buffer->Owner->Released(*buffer);
    }
    static constexpr zwlr_layer_surface_v1_listener kLayerListener{OnConfigure, OnClosed};
    static constexpr wl_callback_listener kFrameListener{OnFrameDone};
    static constexpr wl_buffer_listener kBufferListener{OnRelease};

    Connection& connection_;
    TForm& form_;
    std::uint32_t output_;
    int scale_ = 1;
    Duration refresh_ = DefaultFramePeriod;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wl_callback* frame_ = nullptr;
    bool frame_back_to_back_ = false;
    bool configured_ = false;
    bool closed_ = false;
    TSize size_;
    TRect pending_; // of the form, not yet committed
    std::unique_ptr<Buffer> live_;
    std::vector<std::unique_ptr<Buffer>> ring_buffers_;
    BufferRing ring_;
    FramePeriodMeter meter_;
};

class AnsweredNotice final : public NativeNotice {
public:
    bool Answered() const override { return true; }
};

} // namespace

WaylandBackend::WaylandBackend(const char* display)
    : connection_(std::make_unique<Connection>(display, true)) {
    connection_->SetQueue(&pending_);
}

WaylandBackend::~WaylandBackend() = default;

std::unique_ptr<NativeWindow> WaylandBackend::CreateNativeWindow(TForm& form) {
    if (form.Placement.kind != WindowPlace::Kind::Covering) {
        throw Exception("le compositeur Wayland ne reçoit que des surfaces qui couvrent une sortie");
    }
    Monitor covered = form.Placement.Covered;
    if (covered.Id == 0) {
        const std::vector<Monitor> monitors = Monitors();
        if (monitors.empty()) {
            throw Exception("le compositeur Wayland n'a aucune sortie");
        }
        covered = monitors.front();
    }
    return std::make_unique<LayerWindow>(*connection_, form, covered);
}

std::vector<Monitor> WaylandBackend::Monitors() {
    return connection_->Outputs().Monitors();
}

std::unique_ptr<NativeNotice> WaylandBackend::OpenNotice(const NoticeRequest& request) {
    std::fprintf(stderr, "%s\n", request.Text.c_str());
    return std::make_unique<AnsweredNotice>();
}

void WaylandBackend::Poll(EventSink& sink) {
    if (connection_->ReadEvents(Duration::zero()) == Connection::Read::Lost) {
        throw BackendFailure(kConnectionLost);
    }
    pending_.Deliver(sink);
}

void WaylandBackend::Wait(std::optional<Instant> deadline, EventSink& sink) {
    while (pending_.Empty()) {
        std::optional<Duration> left;
        if (deadline) {
            left = *deadline - clock_.Now();
            if (*left <= Duration::zero()) {
                left = Duration::zero();
            }
        }
        const Connection::Read read = connection_->ReadEvents(left);
        if (read == Connection::Read::Lost) {
            throw BackendFailure(kConnectionLost);
        }
        if (read == Connection::Read::Interrupted || (left && *left == Duration::zero())) {
            break;
        }
    }
    pending_.Deliver(sink);
}

int WaylandBackend::Descriptor() const {
    return connection_->Descriptor();
}

} // namespace ui::wayland
