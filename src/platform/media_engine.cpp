#include "platform/media_engine.h"

#include <QLoggingCategory>

#include <clocale>

#include <mpv/client.h>

namespace vardek {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "vardek.platform.media", QtInfoMsg)

} // namespace

MediaEngine::Handle MediaEngine::startMpv()
{
    // libmpv refuses to start unless numbers are read and written the C way; QApplication sets
    // the locale from the environment, so this comes after it.
    std::setlocale(LC_NUMERIC, "C");
    Handle handle(mpv_create(), &mpv_terminate_destroy);
    if (!handle) {
        throw MediaEngineError(QStringLiteral("libmpv could not create a player."));
    }
    // libmpv's defaults suit: no user configuration, no terminal, idle until something plays.
    if (const int status = mpv_initialize(handle.get()); status < 0) {
        throw MediaEngineError(QStringLiteral("libmpv could not start: %1").arg(QString::fromUtf8(mpv_error_string(status))));
    }
    return handle;
}

MediaEngine::MediaEngine(Starter starter) : starter_(std::move(starter)), handle_(nullptr, nullptr)
{
}

MediaEngine::~MediaEngine() = default;

void MediaEngine::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    try {
        Handle handle = starter_();
        if (!handle) {
            throw MediaEngineError(QStringLiteral("The media engine gave no player."));
        }
        handle_ = std::move(handle);
    } catch (const std::exception &error) {
        failure_ = QString::fromUtf8(error.what());
        qCWarning(lcMedia).noquote() << "media engine unavailable:" << failure_;
    }
}

QString MediaEngine::unavailableReason() const
{
    if (handle_) {
        return QString();
    }
    if (!started_) {
        return QStringLiteral("The media engine has not been started.");
    }
    return failure_;
}

} // namespace vardek
