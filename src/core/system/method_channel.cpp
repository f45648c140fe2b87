/*
 * Routes a call by channel name to the handler set there and turns each outcome into a
 * MethodResult. The registry finds the channel and the channel awaits its handler; an unknown name
 * and a channel without a handler get the same "no-handler" error.
 */
#include "core/system/method_channel.h"

#include <exception>

namespace vardek {

namespace {

MethodResult noHandler(const QString &channel)
{
    return MethodResult::error(QStringLiteral("no-handler"),
                               QStringLiteral("No handler is set on the channel \"%1\".").arg(channel));
}

} // namespace

MethodResult::MethodResult(Kind kind, QVariant value, QString errorCode, QString errorMessage)
    : kind_(kind), value_(std::move(value)), errorCode_(std::move(errorCode)), errorMessage_(std::move(errorMessage))
{
}

MethodResult MethodResult::success(QVariant value)
{
    return MethodResult(Kind::success, std::move(value), {}, {});
}

MethodResult MethodResult::notImplemented()
{
    return MethodResult(Kind::notImplemented, {}, {}, {});
}

MethodResult MethodResult::error(QString code, QString message)
{
    return MethodResult(Kind::error, {}, std::move(code), std::move(message));
}

bool operator==(const MethodResult &a, const MethodResult &b)
{
    return a.kind_ == b.kind_ && a.value_ == b.value_ && a.errorCode_ == b.errorCode_
        && a.errorMessage_ == b.errorMessage_;
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(QString method, QVariant argument)
{
    // The copy keeps the handler (and whatever it captured) alive until the call ends, even if
    // the channel gets another handler or goes away meanwhile.
    const Handler handler = handler_;
    const QString channel = name_;
    if (!handler) {
        co_return noHandler(channel);
    }
    try {
        // Awaited inside the try so that an exception kept in the handler's task is rethrown here
        // and caught, as is one thrown by the call itself.
        co_return co_await handler(std::move(method), std::move(argument));
    } catch (const std::exception &error) {
        co_return MethodResult::error(QStringLiteral("handler-failed"), QString::fromUtf8(error.what()));
    } catch (...) {
        co_return MethodResult::error(QStringLiteral("handler-failed"), QStringLiteral("Unknown failure."));
    }
}

MethodChannel &MethodChannelRegistry::channel(const QString &name)
{
    // A new name gets a null pointer here, filled just below. Entries are never removed, so the
    // returned reference stays valid as long as the registry lives.
    auto &slot = channels_[name];
    if (!slot) {
        slot = std::make_unique<MethodChannel>(name);
    }
    return *slot;
}

QCoro::Task<MethodResult> MethodChannelRegistry::invokeMethod(QString channel, QString method, QVariant argument)
{
    // Uses find rather than channel(), so calling an unknown name does not add an entry for it.
    const auto found = channels_.find(channel);
    if (found == channels_.end()) {
        co_return noHandler(channel);
    }
    co_return co_await found->second->invokeMethod(std::move(method), std::move(argument));
}

} // namespace vardek
