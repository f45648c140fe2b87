#include "platform/media_engine.h"

#include "core/system/first_frame_gate.h"
#include "platform/mpv_library.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <clocale>
#include <memory>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "vardek.platform.media", QtInfoMsg)

} // namespace

void MediaEngine::openMpv()
{
    QString error;
    if (!MpvLibrary::load(&error)) {
        throw MediaEngineError(error);
    }
}

MediaEngine::MediaEngine(Opener opener) : opener_(std::move(opener)) {}

// The worker cannot be stopped half-way; an open still running finishes on its own.
MediaEngine::~MediaEngine() = default;

QString MediaEngine::run(const Opener &opener)
{
    try {
        opener();
        return QString();
    } catch (const std::exception &error) {
        const QString what = QString::fromUtf8(error.what());
        return what.isEmpty() ? QStringLiteral("The media engine could not be opened.") : what;
    }
}

void MediaEngine::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    // libmpv refuses to start unless numbers are read and written the C way. QApplication sets the
    // locale from the environment, and the locale must only change on this thread.
    std::setlocale(LC_NUMERIC, "C");
}

void MediaEngine::warmUp()
{
    if (!started_ || warming_) {
        return;
    }
    warming_ = true;
    auto promise = std::make_shared<QPromise<QString>>();
    opened_ = promise->future();
    promise->start();
    // The engine itself may be gone by the time the gate opens.
    auto begin = [promise, opener = opener_] {
        // The outcome is logged on the application's thread, once, whether or not anyone waits.
        QtConcurrent::run(&MediaEngine::run, opener).then(QCoreApplication::instance(), [promise](QString failure) {
            if (!failure.isEmpty()) {
                qCWarning(lcMedia).noquote() << "media engine unavailable:" << failure;
            }
            promise->addResult(std::move(failure));
            promise->finish();
        });
    };
    FirstFrameGate::whenOpen(nullptr, std::move(begin));
}

QCoro::Task<bool> MediaEngine::whenStarted()
{
    if (!started_) {
        co_return false;
    }
    warmUp();
    // Copies: the engine may be gone when the open ends, and its open with it (an open that never
    // began ends cancelled, without an outcome).
    QFuture<QString> opened = opened_;
    QFuture<void> ended(opened);
    co_await ended;
    co_return opened.resultCount() > 0 && opened.result().isEmpty();
}

const QString *MediaEngine::failure() const
{
    if (!failure_ && warming_ && opened_.isFinished() && opened_.resultCount() > 0) {
        failure_ = opened_.result();
    }
    return failure_ ? &*failure_ : nullptr;
}

bool MediaEngine::isAvailable() const
{
    const QString *opened = failure();
    return opened && opened->isEmpty();
}

QString MediaEngine::unavailableReason() const
{
    if (!started_) {
        return QStringLiteral("The media engine has not been started.");
    }
    if (!warming_) {
        return QStringLiteral("The media engine opens when something is about to play.");
    }
    const QString *opened = failure();
    if (!opened) {
        return QStringLiteral("The media engine is starting.");
    }
    return *opened;
}

} // namespace vardek
