#pragma once

// One HTTP client over QNetworkAccessManager with the three time limits that the provider's
// service asks for: connecting, sending the request, and waiting between pieces of the answer.
// It reports what happened and leaves the meaning of it to ApiClient.
//
// Redirects: a request's headers (the bearer token among them) and its body must never reach
// another origin, so Qt's own default (following redirects with both) is never in effect. A
// client either follows none (the answer with its 3xx status is the outcome) or follows those
// within the request's origin only.

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "core/network/multipart_form.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_set>

class QNetworkAccessManager;

namespace vardek {

// The largest answer a client reads; a longer one is cut off and fails (NoAnswer::tooLarge).
inline constexpr qint64 kDefaultMaxAnswerBytes = 16 * 1024 * 1024;

struct HttpTimeouts {
    // From the start of a new TLS connection until its handshake is done. (A plain connection,
    // loopback only, is made or refused at once and has no limit of its own.)
    std::chrono::milliseconds connect{15000};
    // While the body is leaving: the most time between two pieces of it.
    std::chrono::milliseconds send{30000};
    // Until the answer starts, and then between two pieces of it.
    std::chrono::milliseconds receive{30000};
};

enum class HttpRedirects {
    // None is followed: a 3xx answer is the outcome, as it came. For the provider's service.
    none,
    // Followed while they stay at the request's scheme, host and port (at most five in a row); a
    // redirect anywhere else ends the request without sending it there (NoAnswer::refusedRedirect).
    sameOrigin,
};

struct HttpRequest {
    QByteArray method; // "GET", "POST", "PUT", "PATCH", "DELETE"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Takes the place of body when set.
    std::optional<MultipartForm> multipart;
};

struct HttpOutcome {
    enum class NoAnswer {
        none,         // an answer came
        timedOut,     // a connect, send or receive limit passed
        noConnection, // no connection could be made (refused, host unknown, no network)
        other,        // anything else (TLS refused, connection dropped, cancelled)
        refusedRedirect, // a redirect to another origin, or too many, was not followed
        tooLarge,     // the answer was longer than the client reads
    };

    // The HTTP status; none when no (complete) answer came.
    std::optional<int> status;
    NoAnswer noAnswer = NoAnswer::none;
    QByteArray body;
    // The answer's "date" header; none when absent.
    std::optional<QString> date;
    // A request that creates or changes something (POST, PATCH, DELETE) ended without an answer
    // after it may have reached the service (the connection dropped or went silent once the
    // request had left): the service may or may not have done it. Never re-sent by the client.
    bool outcomeUnknown = false;

    bool succeeded() const { return status && *status >= 200 && *status <= 299; }
    // An answer that sends the request elsewhere (status 300 to 399), which was not followed.
    bool isRedirect() const { return status && *status >= 300 && *status <= 399; }
};

// Requests that create or change something (POST, PATCH, DELETE) go with a body that the network
// layer cannot rewind (OneShotBody), so Qt never sends one a second time by itself when its
// connection drops; such a failure reports outcomeUnknown.
class HttpTransport {
public:
    // maxAnswerBytes: answers longer than this are cut off (NoAnswer::tooLarge).
    HttpTransport(HttpTimeouts timeouts, Clock &clock, HttpRedirects redirects = HttpRedirects::none,
                  qint64 maxAnswerBytes = kDefaultMaxAnswerBytes);
    // Requests still running end as NoAnswer::other.
    ~HttpTransport();

    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Starts the request at once; the future completes when it has ended (never with an error).
    SharedFuture<HttpOutcome> send(const HttpRequest &request);

private:
    struct Transmission;
    void start(const std::shared_ptr<Transmission> &transmission, const HttpRequest &request);
    void finish(const std::shared_ptr<Transmission> &transmission);
    // Sends a request that changes something on to the same-origin address of its redirect, with
    // a new body; false when the redirect is not followed.
    bool followRedirect(const std::shared_ptr<Transmission> &transmission, int status);

    HttpTimeouts timeouts_;
    Clock &clock_;
    HttpRedirects redirects_;
    qint64 maxAnswerBytes_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unordered_set<std::shared_ptr<Transmission>> active_;
};

} // namespace vardek
