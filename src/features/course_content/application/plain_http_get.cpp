/*
 * Performs one GET with the given headers, for allowed addresses only, and returns the complete
 * answer. The reply's end and a timer race to settle one promise, and the code after the wait
 * tells the outcomes apart. HTTP error statuses such as 404 come back as answers; refusal,
 * time-out, a missing status or an unfollowed redirect throw PlainHttpError.
 */
#include "features/course_content/application/plain_http_get.h"

#include "core/async/shared_future.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vardek::course_content {

// Names are compared without regard to case. The first match wins, and a missing header gives a
// null array.
QByteArray PlainHttpAnswer::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return entry.second;
        }
    }
    return {};
}

NetworkPlainHttpGet::NetworkPlainHttpGet(Clock &clock, LegacySite site)
    : clock_(clock), site_(std::move(site)), manager_(std::make_unique<QNetworkAccessManager>())
{
}

NetworkPlainHttpGet::~NetworkPlainHttpGet() = default;

QCoro::Task<PlainHttpAnswer> NetworkPlainHttpGet::get(QUrl url, OrderedHeaders headers,
                                                      std::chrono::milliseconds timeout)
{
    // Used in error texts only: user info, query and fragment are removed so that credentials or
    // tokens in them do not reach the logs.
    const QString address = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!isAllowedContentAddress(url, site_)) {
        throw PlainHttpError(QStringLiteral("Refused address: %1").arg(address));
    }
    QNetworkRequest request(url);
    // Same-origin redirects only: the headers (a bearer token among them) never leave the origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    for (const auto &header : headers) {
        request.setRawHeader(header.first.toUtf8(), header.second.toUtf8());
    }
    // Becomes null if the reply is destroyed during the wait, for example together with its
    // manager.
    QPointer<QNetworkReply> reply = manager_->get(request);
    // Whichever side comes second has no effect, as the promise takes one value.
    SharedPromise<bool> finished; // true: the reply finished; false: the time-out passed first
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.trySetValue(true); });
    auto timer = clock_.schedule(timeout, [finished]() mutable { finished.trySetValue(false); });
    const bool inTime = co_await finished.future();
    timer.reset();
    if (!reply) {
        throw PlainHttpError(QStringLiteral("Request ended: %1").arg(address));
    }
    // Covers every exit below, thrown errors included. Deletion is deferred because this code may
    // be running from inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) {
        r->abort();
        r->deleteLater();
    });
    if (!inTime) {
        throw PlainHttpError(QStringLiteral("Request timed out after %1 s: %2")
                                 .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
                                 .arg(address));
    }
    // Without a status no HTTP answer arrived, as when the connection fails.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw PlainHttpError(QStringLiteral("No answer (%1): %2").arg(reply->errorString(), address));
    }
    PlainHttpAnswer answer;
    answer.status = status.toInt();
    answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto &pair : reply->rawHeaderPairs()) {
        answer.headers.append({pair.first, pair.second});
    }
    // A redirect status still present here was not followed, so its body is not the requested
    // content.
    if (answer.status >= 300 && answer.status < 400) {
        throw PlainHttpError(QStringLiteral("Redirect to another origin not followed: %1").arg(address));
    }
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace vardek::course_content
