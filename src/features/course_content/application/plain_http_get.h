#pragma once

// One plain HTTP GET outside the service's JSON client: the older site's embed pages and PDFs, and
// the whole-file download of a shareable PDF. It sends exactly the headers it is given, follows a
// redirect only within the first address's origin (so a bearer token never reaches another
// origin), reads only the addresses the app may read (isAllowedContentAddress), and gives up when
// the whole answer has not come within the time-out.

#include "core/async/clock.h"
#include "features/course_content/domain/embed_player_policy.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace vardek::course_content {

struct PlainHttpAnswer {
    int status = 0;
    QString reasonPhrase;
    // Header names as received; looked up without regard to case by header().
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// The request could not be completed: refused address, no connection, time-out, a redirect to
// another origin. The text names the address, never a header.
class PlainHttpError : public std::runtime_error {
public:
    explicit PlainHttpError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class PlainHttpGet {
public:
    virtual ~PlainHttpGet() = default;
    // Fails with PlainHttpError; an answer of any status is an answer.
    virtual QCoro::Task<PlainHttpAnswer> get(QUrl url, OrderedHeaders headers, std::chrono::milliseconds timeout) = 0;
};

class NetworkPlainHttpGet final : public PlainHttpGet {
public:
    NetworkPlainHttpGet(Clock &clock, LegacySite site);
    ~NetworkPlainHttpGet() override;

    QCoro::Task<PlainHttpAnswer> get(QUrl url, OrderedHeaders headers, std::chrono::milliseconds timeout) override;

private:
    Clock &clock_;
    LegacySite site_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace vardek::course_content
