#pragma once

// The media engine (libmpv) that plays the chat's voice notes, audio and video. It is started
// once at start-up and its handle kept for the run; playback creates its own players later.
//
// Starting asks for the engine at once but opens libmpv (and the many libraries it brings) on a
// worker thread, once the window's first frame is on screen (FirstFrameGate): while the dynamic
// loader maps libmpv's libraries it holds a process-wide lock, and any plug-in the interface
// loads meanwhile (TLS, SQLite, image formats) would wait for it. Code that plays media awaits
// `whenStarted()` before it asks `isAvailable()` or `handle()`.
//
// A failure to start does not stop the app: the engine then reports itself unavailable, with a
// reason, and media playback says so where it is used.

#include "core/system/platform_component.h"

#include <QFuture>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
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
    // Creates and initialises a handle; throws MediaEngineError when it cannot. Runs on a worker
    // thread.
    using Starter = std::function<Handle()>;

    // libmpv itself.
    static Handle startMpv();

    explicit MediaEngine(Starter starter = &MediaEngine::startMpv);
    ~MediaEngine() override;
    MediaEngine(const MediaEngine &) = delete;
    MediaEngine &operator=(const MediaEngine &) = delete;

    // Starts the engine on a worker thread once the FirstFrameGate is open (at once when it is
    // not held); a failure is logged and leaves the engine unavailable. Only the first call does
    // anything. Call it on the application's thread, after the application object exists.
    void start();
    // Completes once the start has ended either way (at once when it has; also when start() has
    // not been called, then with the engine unavailable). True when the engine is available.
    QCoro::Task<bool> whenStarted() const;

    bool isAvailable() const override { return handle() != nullptr; }
    QString unavailableReason() const override;
    // Null while the engine is starting or unavailable.
    mpv_handle *handle() const;

private:
    struct Started {
        std::shared_ptr<mpv_handle> handle;
        QString failure;
    };
    static Started run(const Starter &starter);
    const Started *result() const;

    Starter starter_;
    bool requested_ = false;
    // Fulfilled by the worker's outcome, once the trigger has begun it.
    QFuture<Started> started_;
    // The finished start's outcome, taken from the future once.
    mutable std::optional<Started> result_;
};

} // namespace vardek
