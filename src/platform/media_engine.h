#pragma once

// The media engine (libmpv) that plays the chat's voice notes, audio and video. The program's
// start-up initialises it (start()), which opens nothing: libmpv and the ~180 libraries it brings
// (some 36 MB of resident pages and 150 ms of loading) are opened on a worker thread the first
// time something is about to play (warmUp(), from a press on a voice note, an audio file or a
// video) or plays (the players open the library themselves, platform/mpv_media_player.h), never
// while the window builds its first frame (FirstFrameGate): while the dynamic loader maps
// libmpv's libraries it holds a process-wide lock, and any plug-in the interface loads meanwhile
// would wait for it. Code that needs the engine awaits `whenStarted()`.
//
// A failure to open does not stop the app: the engine then reports itself unavailable, with a
// reason, and media playback says so where it is used.

#include "core/system/platform_component.h"

#include <QFuture>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vardek {

class MediaEngineError : public std::runtime_error {
public:
    explicit MediaEngineError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class MediaEngine final : public PlatformComponent {
public:
    // Opens the engine's library; throws MediaEngineError when it cannot. Runs on a worker thread.
    using Opener = std::function<void()>;

    // libmpv itself (platform/mpv_library.h), opened once for the run.
    static void openMpv();

    explicit MediaEngine(Opener opener = &MediaEngine::openMpv);
    ~MediaEngine() override;
    MediaEngine(const MediaEngine &) = delete;
    MediaEngine &operator=(const MediaEngine &) = delete;

    // The start-up step: readies the engine (libmpv reads and writes numbers the C way) without
    // opening its library. Call on the application's thread, after the application object exists.
    void start();
    // Opens the library on a worker thread unless it is open or opening, once the FirstFrameGate
    // is open (at once when it is not held). A failure is logged and leaves the engine unavailable.
    // Does nothing before start().
    void warmUp();
    // warmUp(), then completes once the library has opened or failed to (at once when it has; at
    // once and false before start()). True when the engine is available.
    QCoro::Task<bool> whenStarted();

    bool isAvailable() const override;
    QString unavailableReason() const override;

private:
    // The opener's failure, empty when it opened.
    static QString run(const Opener &opener);
    const QString *failure() const;

    Opener opener_;
    bool started_ = false;
    bool warming_ = false;
    // Fulfilled by the worker's outcome once the warm-up has begun it.
    QFuture<QString> opened_;
    // The finished open's failure, taken from the future once.
    mutable std::optional<QString> failure_;
};

} // namespace vardek
