#include "platform/media_engine.h"

#include "core/system/first_frame_gate.h"
#include "platform/mpv_library.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <clocale>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "vardek.platform.media", QtInfoMsg)

void destroyNothing(mpv_handle *) {}

} // namespace

MediaEngine::Handle MediaEngine::startMpv()
{
    QString error;
    const MpvLibrary *mpv = MpvLibrary::load(&error);
    if (!mpv) {
        throw MediaEngineError(error);
    }
    Handle handle(mpv->create(), mpv->terminateDestroy);
    if (!handle) {
        throw MediaEngineError(QStringLiteral("libmpv could not create a player."));
    }
    // libmpv's defaults suit: no user configuration, no terminal, idle until something plays.
    if (const int status = mpv->initialize(handle.get()); status < 0) {
        throw MediaEngineError(QStringLiteral("libmpv could not start: %1").arg(QString::fromUtf8(mpv->errorString(status))));
    }
    return handle;
}

MediaEngine::MediaEngine(Starter starter) : starter_(std::move(starter)) {}

// The worker cannot be stopped half-way; a start still running finishes on its own and its
// handle is shut down with the last copy of the future.
MediaEngine::~MediaEngine() = default;

MediaEngine::Started MediaEngine::run(const Starter &starter)
{
    Started started;
    try {
        Handle handle = starter();
        if (!handle) {
            throw MediaEngineError(QStringLiteral("The media engine gave no player."));
        }
        auto *deleter = handle.get_deleter();
        started.handle = std::shared_ptr<mpv_handle>(handle.release(), deleter ? deleter : &destroyNothing);
    } catch (const std::exception &error) {
        started.failure = QString::fromUtf8(error.what());
    }
    return started;
}

void MediaEngine::start()
{
    if (requested_) {
        return;
    }
    requested_ = true;
    // libmpv refuses to start unless numbers are read and written the C way. QApplication sets the
    // locale from the environment, and the locale must only change on this thread.
    std::setlocale(LC_NUMERIC, "C");

    auto promise = std::make_shared<QPromise<Started>>();
    started_ = promise->future();
    promise->start();
    // The engine itself may be gone by the time the gate opens.
    auto begin = [promise, starter = starter_] {
        // The outcome is logged on the application's thread, once, whether or not anyone waits.
        QtConcurrent::run(&MediaEngine::run, starter).then(QCoreApplication::instance(), [promise](Started started) {
            if (!started.handle) {
                qCWarning(lcMedia).noquote() << "media engine unavailable:" << started.failure;
            }
            promise->addResult(std::move(started));
            promise->finish();
        });
    };
    FirstFrameGate::whenOpen(nullptr, std::move(begin));
}

QCoro::Task<bool> MediaEngine::whenStarted() const
{
    if (!requested_) {
        co_return false;
    }
    // Copies: the engine may be gone when the start ends, and its start with it (a start that
    // never began ends cancelled, without an outcome).
    QFuture<Started> started = started_;
    QFuture<void> ended(started);
    co_await ended;
    co_return started.resultCount() > 0 && started.result().handle != nullptr;
}

const MediaEngine::Started *MediaEngine::result() const
{
    if (!result_ && requested_ && started_.isFinished() && started_.resultCount() > 0) {
        result_ = started_.result();
    }
    return result_ ? &*result_ : nullptr;
}

mpv_handle *MediaEngine::handle() const
{
    const Started *started = result();
    return started ? started->handle.get() : nullptr;
}

QString MediaEngine::unavailableReason() const
{
    if (!requested_) {
        return QStringLiteral("The media engine has not been started.");
    }
    const Started *started = result();
    if (!started) {
        return QStringLiteral("The media engine is starting.");
    }
    return started->failure;
}

} // namespace vardek
