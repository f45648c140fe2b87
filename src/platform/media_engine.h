#pragma once

// The media engine (libmpv) that plays the chat's voice notes, audio and video. It is started
// once at start-up and its handle kept for the run; playback creates its own players later.
//
// A failure to start does not stop the app: the engine then reports itself unavailable, with a
// reason, and media playback says so where it is used.

#include "platform/platform_component.h"

#include <functional>
#include <memory>
#include <stdexcept>

struct mpv_handle;

namespace vardek {

class MediaEngineError : public std::runtime_error {
public:
    explicit MediaEngineError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class MediaEngine final : public PlatformComponent {
public:
    // The library's handle; destroying it shuts the library down.
    using Handle = std::unique_ptr<mpv_handle, void (*)(mpv_handle *)>;
    // Creates and initialises a handle; throws MediaEngineError when it cannot.
    using Starter = std::function<Handle()>;

    // libmpv itself.
    static Handle startMpv();

    explicit MediaEngine(Starter starter = &MediaEngine::startMpv);
    ~MediaEngine() override;
    MediaEngine(const MediaEngine &) = delete;
    MediaEngine &operator=(const MediaEngine &) = delete;

    // Starts the engine; a failure is logged and leaves the engine unavailable. Only the first
    // call does anything.
    void start();

    bool isAvailable() const override { return handle_ != nullptr; }
    QString unavailableReason() const override;
    // Null while the engine is unavailable.
    mpv_handle *handle() const { return handle_.get(); }

private:
    Starter starter_;
    bool started_ = false;
    Handle handle_;
    QString failure_;
};

} // namespace vardek
