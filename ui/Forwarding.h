#pragma once
// Bases for wrappers around a backend or a native window: every call goes to the inner one,
// the virtuals that have a default included, and a wrapper overrides only what it changes. A
// virtual added to Backend or NativeWindow is added here too, so that no wrapper leaves it at
// its default without a word.

#include "ui/Backend.h"

#include <memory>
#include <utility>

namespace ui {

class ForwardingBackend : public Backend {
public:
    explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
    ForwardingBackend(const ForwardingBackend&) = delete;
    ForwardingBackend& operator=(const ForwardingBackend&) = delete;

    Clock& GetClock() override { return inner_.GetClock(); }
    const TFormatSettings& FormatSettings() const override { return inner_.FormatSettings(); }
    ShowState LauncherShowState() const override { return inner_.LauncherShowState(); }
    bool CanArmTimer() override { return inner_.CanArmTimer(); }
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override {
        return inner_.CreateNativeWindow(form);
    }
    std::vector<Monitor> Monitors() override { return inner_.Monitors(); }
    std::unique_ptr<NativeNotice> OpenNotice(const NoticeRequest& request) override {
        return inner_.OpenNotice(request);
    }
    void Poll(EventSink& sink) override { inner_.Poll(sink); }
    void Wait(std::optional<Instant> deadline, EventSink& sink) override {
        inner_.Wait(deadline, sink);
    }
    void HandlerFinished() override { inner_.HandlerFinished(); }

protected:
    Backend& Inner() const { return inner_; }

private:
    Backend& inner_;
};

class ForwardingWindow : public NativeWindow {
public:
    explicit ForwardingWindow(std::unique_ptr<NativeWindow> inner) : inner_(std::move(inner)) {}
    ForwardingWindow(const ForwardingWindow&) = delete;
    ForwardingWindow& operator=(const ForwardingWindow&) = delete;

    void Show(ShowState state) override { inner_->Show(state); }
    void Hide() override { inner_->Hide(); }
    void SetEnabled(bool enabled) override { inner_->SetEnabled(enabled); }
    TSize ClientSize() const override { return inner_->ClientSize(); }
    void PushPixels(const TRect& area) override { inner_->PushPixels(area); }
    Duration FramePeriod() const override { return inner_->FramePeriod(); }
    void ControlChanged(TControl& control) override { inner_->ControlChanged(control); }
    std::shared_ptr<TPixel[]> SurfaceMemory(TSize size) override {
        return inner_->SurfaceMemory(size);
    }

protected:
    NativeWindow& Inner() const { return *inner_; }

private:
    std::unique_ptr<NativeWindow> inner_;
};

} // namespace ui
