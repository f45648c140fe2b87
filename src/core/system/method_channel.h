#pragma once

// Named method channels inside the process: the host serves a few operations of its own (clearing
// a course's notifications, giving the keyboard back to a web view) and the library calls them by
// channel and method name, with one loosely typed argument. A call always ends with a result,
// never with an exception: success (with a value, null for "empty"), not implemented, or an error.

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {

class MethodResult {
public:
    enum class Kind { success, notImplemented, error };

    // A null value is the empty answer.
    static MethodResult success(QVariant value = {});
    static MethodResult notImplemented();
    static MethodResult error(QString code, QString message);

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    const QVariant &value() const { return value_; }
    const QString &errorCode() const { return errorCode_; }
    const QString &errorMessage() const { return errorMessage_; }

    friend bool operator==(const MethodResult &a, const MethodResult &b);

private:
    MethodResult(Kind kind, QVariant value, QString errorCode, QString errorMessage);

    Kind kind_;
    QVariant value_;
    QString errorCode_;
    QString errorMessage_;
};

class MethodChannel {
public:
    // Answers one call. A handler that throws is answered with an error result.
    using Handler = std::function<QCoro::Task<MethodResult>(QString method, QVariant argument)>;

    explicit MethodChannel(QString name) : name_(std::move(name)) {}
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return name_; }

    // Replaces the handler; an empty one leaves the channel without a handler. Calls already
    // running finish with the handler they started with.
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // Without a handler the answer is the error "no-handler".
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant argument = {});

private:
    QString name_;
    Handler handler_;
};

// The channels of the run, by name. The host sets their handlers; the library calls them.
class MethodChannelRegistry {
public:
    // The channel of that name, created on first use.
    MethodChannel &channel(const QString &name);

    // A channel nobody set up is answered like one without a handler.
    QCoro::Task<MethodResult> invokeMethod(QString channel, QString method, QVariant argument = {});

private:
    std::map<QString, std::unique_ptr<MethodChannel>> channels_;
};

} // namespace vardek
