/*
 * Answers a chat backend's HTTP routes from memory, on the server that the given
 * FakeProviderService exposes. A session issued through the provider's callback carries an access
 * token; guarded routes map it back to a user, and a realtime token fetched with it opens an event
 * stream. Posting, editing, deleting and typing go through emitEvent, which writes one server-sent
 * event to the open streams of the group's members. The knobs in sse, uploads and storageKnobs are
 * read while requests and events are handled, so a test sets them beforehand. A second class
 * registers further chat routes on the provider itself and keeps their state in its own fields.
 */
#include "support/fake_chat_service.h"

#include <QRegularExpression>

#include "core/async/clock.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

namespace vardek::test {

namespace {

// 200 with the whole file, or 206 with the part a single "bytes=a-b" range asks for (416 when it
// lies outside the file).
FakeResponse storageAnswer(const QByteArray &bytes, const QByteArray &range)
{
    // Matches one range only. A list such as "bytes=0-1,4-5" does not match and is answered like a
    // request without a range.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(range.trimmed()));
    // "bytes=-" does match the pattern, with both captures empty, so it is sorted out here and
    // gets the whole file.
    if (range.isEmpty() || !match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty())) {
        return FakeResponse::text(200, bytes, "application/octet-stream").withHeader("Accept-Ranges", "bytes");
    }
    const qint64 size = bytes.size();
    qint64 first = 0;
    // Both ends are inclusive, as in the HTTP header, hence size - 1 here and the + 1 when the
    // part is cut out.
    qint64 last = size - 1;
    if (match.captured(1).isEmpty()) {
        // A missing start means "the last n bytes": for a 10-byte file "bytes=-3" gives 7 to 9,
        // and "bytes=-30" is held at 0 instead of going negative.
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty()) {
            // An end past the file is cut back, not refused: "bytes=4-99" on 10 bytes becomes 4 to
            // 9, which is 6 bytes.
            last = std::min(size - 1, match.captured(2).toLongLong());
        }
    }
    // Catches a start at or past the end, a reversed range such as "bytes=5-2", "bytes=-0", and
    // any range on an empty file, where size and first are both 0.
    if (first >= size || first > last) {
        return FakeResponse::empty(416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    }
    return FakeResponse::text(206, bytes.mid(first, last - first + 1), "application/octet-stream")
        .withHeader("Content-Range", "bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                                         + QByteArray::number(size))
        .withHeader("Accept-Ranges", "bytes");
}

} // namespace

namespace {

// Converting to UTC first makes the text end in "Z", so timestamps written by different calls
// compare in one zone.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString randomText(int length)
{
    // The divisor 36 below is the count of letters and digits; sizeof would give 37 because of the
    // terminating zero.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < length; ++i) {
        out += QLatin1Char(alphabet[std::rand() % 36]);
    }
    return out;
}

// Error bodies are built here directly and do not pass through answer(), so they stay unwrapped
// whichever envelope is set.
FakeResponse failure(int status, const char *code, const QString &message)
{
    return FakeResponse::json(status, QJsonObject{{QStringLiteral("errorCode"), QString::fromLatin1(code)},
                                                  {QStringLiteral("message"), message}});
}

} // namespace

// One client connected to the event route. It is held by shared_ptr in streams_, while the
// heartbeat closures hold it weakly, so removing it from the list is enough to end it. The
// heartbeat handle stays null when sse.heartbeat is not positive.
struct FakeChatService::Stream {
    QString chatUserId;
    std::shared_ptr<FakeStreamWriter> writer;
    std::unique_ptr<TimerHandle> heartbeat;
};

// Hooks this object into the provider's login: whenever the provider asks for a chat session, the
// callback derives the chat user id and role from the provider's user. The provider is kept by
// reference and used up to the destructor, so it must outlive this object.
FakeChatService::FakeChatService(FakeProviderService &provider) : provider_(provider)
{
    provider_.setChatSessionIssuer([this](const FakeUser &user) {
        return issueSession(chatUserIdFor(user.id), user.isAdministrator() ? QStringLiteral("admin")
                                                                           : QStringLiteral("student"));
    });
    install();
}

FakeChatService::~FakeChatService()
{
    // The issuer lambda captures this, so it has to be taken out before the object goes. The
    // routes stay registered on the server and rely on the alive_ check instead.
    provider_.setChatSessionIssuer(nullptr);
    closeStreams();
}

// The returned reference stays valid when more groups are added, because each Group has its own
// heap allocation and the vector only moves pointers. Ids are not checked for duplicates; lookups
// return the first match.
FakeChatService::Group &FakeChatService::addGroup(const QString &groupId, const QString &name)
{
    auto group = std::make_unique<Group>();
    group->id = groupId;
    // mid(6) strips the "group-" prefix: "group-7" gets "conversation-7", while an id without the
    // prefix, such as "maths", gets "conversation-maths".
    group->conversationId = QStringLiteral("conversation-") + (groupId.startsWith(QLatin1String("group-")) ? groupId.mid(6) : groupId);
    group->name = name.isEmpty() ? groupId : name;
    groups_.push_back(std::move(group));
    return *groups_.back();
}

// Linear search in insertion order. The result is null for an unknown id, and route handlers turn
// that into a 404, an empty result or a silent no-op, depending on the route.
FakeChatService::Group *FakeChatService::group(const QString &groupId)
{
    for (auto &g : groups_) {
        if (g->id == groupId) {
            return g.get();
        }
    }
    return nullptr;
}

// Counterpart of group() for callers that hold only a conversation id, such as emitEvent and the
// approve route.
FakeChatService::Group *FakeChatService::groupByConversation(const QString &conversationId)
{
    for (auto &g : groups_) {
        if (g->conversationId == conversationId) {
            return g.get();
        }
    }
    return nullptr;
}

// Does nothing for an unknown group. Adding the same user twice leaves two entries, and the routes
// that scan members for a name or staff flag then use the later one. Membership also decides who
// receives the group's events.
void FakeChatService::addMember(const QString &groupId, const QString &chatUserId, const QString &name, bool isStaff)
{
    if (Group *g = group(groupId)) {
        g->members.append(QJsonObject{{QStringLiteral("userId"), chatUserId},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("groupRole"), isStaff ? QStringLiteral("staff") : QStringLiteral("member")},
                                      {QStringLiteral("isStaff"), isStaff}});
    }
}

// Seeds a message from a test or stores a posted one. Callers need the return value, since the id,
// time and conversation are filled in on this copy. For an unknown group the message comes back
// unchanged and nothing is stored.
QJsonObject FakeChatService::addMessage(const QString &groupId, QJsonObject message)
{
    Group *g = group(groupId);
    if (!g) {
        return message;
    }
    // A given id or createdAt is kept, which lets a test seed fixed values; only missing ones are
    // generated.
    if (!message.contains(u"id")) {
        // Pads to six digits, so 42 becomes "m-000042". The presign route draws from the same
        // counter, so message ids can have gaps.
        message.insert(QStringLiteral("id"), QStringLiteral("m-%1").arg(nextId_++, 6, 10, QLatin1Char('0')));
    }
    if (!message.contains(u"createdAt")) {
        message.insert(QStringLiteral("createdAt"), iso(provider_.clock().nowUtc()));
    }
    message.insert(QStringLiteral("conversationId"), g->conversationId);
    // The list order is the order of insertion, and paging relies on that order, not on createdAt.
    g->messages.append(message);
    return message;
}

QString FakeChatService::issueAccessToken(const QString &chatUserId)
{
    // Taken from the provider's clock, the same one caller() checks against. With a lifetime of
    // 900 issued at second 1000, exp is 1900 and the token is refused from second 1900 on.
    const qint64 exp = provider_.clock().nowUtc().toSecsSinceEpoch() + accessTtl_.count();
    // The random jti keeps two tokens for one user apart when they are issued within the same
    // second; otherwise their claims would be identical and both sessions could share one entry in
    // accessTokens_.
    const QString token = provider_.signToken(QJsonObject{{QStringLiteral("sub"), chatUserId},
                                                          {QStringLiteral("exp"), double(exp)},
                                                          {QStringLiteral("jti"), randomText(12)}});
    accessTokens_.insert(token, chatUserId);
    return token;
}

// Records the tokens and role before returning them, so the access token works at once. A later
// session for the same user overwrites the stored role but leaves earlier tokens in place.
QJsonObject FakeChatService::issueSession(const QString &chatUserId, const QString &role)
{
    const QString access = issueAccessToken(chatUserId);
    const QString refresh = QStringLiteral("chat-refresh-") + randomText(24);
    refreshTokens_.insert(refresh, chatUserId);
    roles_.insert(chatUserId, role);
    return QJsonObject{{QStringLiteral("accessToken"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("role"), role},
                       {QStringLiteral("organizationId"), QStringLiteral("org-halvora")},
                       {QStringLiteral("userId"), chatUserId},
                       {QStringLiteral("expiresAt"), iso(provider_.clock().nowUtc().addSecs(accessTtl_.count()))}};
}

// Wraps a successful payload as {"data": ...} or sends it bare, depending on envelope_, so tests
// can run a client against both shapes.
FakeResponse FakeChatService::answer(const QJsonValue &payload, int status) const
{
    if (envelope_ == Envelope::data) {
        return FakeResponse::json(status, QJsonObject{{QStringLiteral("data"), payload}});
    }
    return FakeResponse::json(status, payload);
}

// Resolves the bearer token to a chat user id. The token must be known to this object and not yet
// expired; otherwise refusal is filled with a 401 and the result is empty. On success refusal is
// left untouched.
std::optional<QString> FakeChatService::caller(const RecordedRequest &request, FakeResponse *refusal) const
{
    const QString token = request.bearerToken();
    const auto it = accessTokens_.constFind(token);
    const QJsonObject payload = FakeProviderService::tokenPayload(token);
    // A payload without a numeric exp reads as 0 and therefore counts as expired.
    if (token.isEmpty() || it == accessTokens_.cend()
        || payload.value(u"exp").toDouble() <= provider_.clock().nowUtc().toSecsSinceEpoch()) {
        *refusal = failure(401, "UNAUTHORIZED", QStringLiteral("Chat session expired."));
        return std::nullopt;
    }
    return *it;
}

namespace {
// Copies the half-open range from..to, clamped to the list, so a negative start or an end past the
// list is fine and from >= to gives an empty array.
QJsonArray page(const QList<QJsonObject> &all, int from, int to)
{
    QJsonArray out;
    for (int i = std::max(0, from); i < std::min<int>(all.size(), to); ++i) {
        out.append(all.at(i));
    }
    return out;
}
} // namespace

// Called once, from the constructor. The handlers capture this and read live state on each
// request, so groups and messages added later are served without registering anything again.
void FakeChatService::install()
{
    // Routes answer 503 once this fake is gone (the server may outlive it by a few requests).
    std::weak_ptr<bool> alive = alive_;
    FakeHttpServer &server = provider_.server();
    // Puts the same liveness check in front of each handler registered through it, so a new route
    // added with s.route gets it without further code.
    struct Router {
        FakeHttpServer &server;
        std::weak_ptr<bool> alive;
        void route(const QByteArray &method, const QString &pattern, FakeHttpServer::Handler handler)
        {
            // The weak pointer is copied into the lambda because the Router is a local that is
            // gone once install() returns.
            server.route(method, pattern, [alive = alive, handler](const RecordedRequest &request) {
                if (alive.expired()) {
                    return FakeResponse::empty(503);
                }
                return handler(request);
            });
        }
    } s{server, alive};
    // Wraps a handler so that it runs only for a valid access token and receives the user id as
    // second argument. Handlers must return FakeResponse, since the lambda's return type is
    // deduced from both return statements. Refresh, the event stream and the upload PUT are
    // registered without it.
    auto guarded = [this](auto handler) {
        return [this, handler](const RecordedRequest &request) {
            FakeResponse refusal;
            const auto user = caller(request, &refusal);
            if (!user) {
                return refusal;
            }
            return handler(request, *user);
        };
    };

    // Looks the access token up without checking its expiry, which is what lets a client with an
    // expired token obtain a new one; guarded() would refuse it with 401.
    s.route("POST", QStringLiteral("/api/mobile/refresh"), [this](const RecordedRequest &request) {
        const QString token = request.bearerToken();
        const auto it = accessTokens_.constFind(token);
        if (it == accessTokens_.cend()) {
            return failure(401, "UNAUTHORIZED", QStringLiteral("Unknown chat session."));
        }
        ++refreshes_;
        // Copied before the removal below, which invalidates the iterator.
        const QString user = *it;
        // The old access token dies here, so a second refresh with it gets 401, and refreshes_
        // counts only the successful ones.
        accessTokens_.remove(token);
        const QString access = issueAccessToken(user);
        const QString refresh = QStringLiteral("chat-refresh-") + randomText(24);
        refreshTokens_.insert(refresh, user);
        return answer(QJsonObject{{QStringLiteral("accessToken"), access}, {QStringLiteral("refreshToken"), refresh}});
    });

    s.route("GET", QStringLiteral("/api/groups/:group"), guarded([this](const RecordedRequest &request, const QString &user) {
        Group *g = group(request.param(QStringLiteral("group")));
        if (!g) {
            return failure(404, "NOT_FOUND", QStringLiteral("No such group."));
        }
        // Stays false for a caller who is not in the member list; such a caller still gets the
        // group.
        bool staff = false;
        for (const QJsonValue &m : g->members) {
            if (m[u"userId"].toString() == user) {
                staff = m[u"isStaff"].toBool();
            }
        }
        return answer(QJsonObject{{QStringLiteral("group"),
                                   QJsonObject{{QStringLiteral("id"), g->id},
                                               {QStringLiteral("name"), g->name},
                                               {QStringLiteral("conversationId"), g->conversationId},
                                               {QStringLiteral("isStaff"), staff},
                                               {QStringLiteral("botId"), g->botId.isEmpty() ? QJsonValue() : QJsonValue(g->botId)},
                                               {QStringLiteral("botName"), QStringLiteral("Tutor")},
                                               {QStringLiteral("organizationId"), g->organizationId},
                                               {QStringLiteral("members"), g->members}}}});
    }));

    s.route("GET", QStringLiteral("/api/groups/:group/messages"), guarded([this](const RecordedRequest &request, const QString &) {
        Group *g = group(request.param(QStringLiteral("group")));
        if (!g) {
            return failure(404, "NOT_FOUND", QStringLiteral("No such group."));
        }
        // A missing or non-numeric limit converts to 0 and is raised to 1; 500 is lowered to 100.
        const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, 100);
        const QString cursor = request.queryValue(QStringLiteral("cursor"));
        const QString around = request.queryValue(QStringLiteral("around"));
        // Exclusive end of the page. Without around or cursor, or when the id they name is not
        // found, it stays at the list's end and the newest messages are returned.
        int end = g->messages.size();
        if (!around.isEmpty()) {
            for (int i = 0; i < g->messages.size(); ++i) {
                if (g->messages.at(i)[u"id"].toString() == around) {
                    // Places the hit near the middle. With 50 messages, limit 10 and a hit at
                    // index 20, end is 26 and start is 16: four older messages, the hit and five
                    // newer ones.
                    end = std::min<int>(g->messages.size(), i + limit / 2 + 1);
                }
            }
        } else if (!cursor.isEmpty()) {
            for (int i = 0; i < g->messages.size(); ++i) {
                if (g->messages.at(i)[u"id"].toString() == cursor) {
                    // The cursor message itself is left out, because it was the first entry of the
                    // page that handed the cursor out.
                    end = i;
                }
            }
        }
        const int start = std::max(0, end - limit);
        QJsonObject body{{QStringLiteral("messages"), page(g->messages, start, end)},
                         {QStringLiteral("pendingTriages"), QJsonArray()}};
        // Names the oldest message on this page. With 25 messages and limit 10 the pages are 15 to
        // 24, 5 to 14 and 0 to 4; the last has start 0 and returns null. As limit is at least 1,
        // start is below the list size whenever it is positive.
        body.insert(QStringLiteral("nextCursor"), start > 0 ? QJsonValue(g->messages.at(start)[u"id"].toString())
                                                            : QJsonValue(QJsonValue::Null));
        return answer(body);
    }));

    s.route("POST", QStringLiteral("/api/groups/:group/messages"), guarded([this](const RecordedRequest &request, const QString &user) {
        Group *g = group(request.param(QStringLiteral("group")));
        if (!g) {
            return failure(404, "NOT_FOUND", QStringLiteral("No such group."));
        }
        const QJsonObject body = request.jsonObject();
        // Falls back to the user id when the sender is not in the member list.
        QString name = user;
        for (const QJsonValue &m : g->members) {
            if (m[u"userId"].toString() == user) {
                name = m[u"name"].toString();
            }
        }
        QJsonObject message{{QStringLiteral("content"), body[u"content"].toString()},
                            {QStringLiteral("role"), QStringLiteral("user")},
                            {QStringLiteral("senderUserId"), user},
                            {QStringLiteral("senderName"), name},
                            {QStringLiteral("attachments"), body[u"attachments"].toArray()}};
        if (body.contains(u"replyToMessageId")) {
            message.insert(QStringLiteral("replyToMessageId"), body[u"replyToMessageId"]);
        }
        // Takes back the stored form, so that the event, the signal and the response all carry the
        // generated id and time.
        message = addMessage(g->id, message);
        // Goes to the sender's own streams as well, and before the response is returned, so a
        // client may see its message on the stream first.
        emitEvent(g->conversationId, QStringLiteral("message.new"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                         {QStringLiteral("conversationId"), g->conversationId},
                         {QStringLiteral("message"), message}});
        // Emitted after the message is stored and broadcast, so a directly connected slot already
        // finds it in the group, for example to add a reply.
        Q_EMIT messagePosted(g->id, message);
        return answer(QJsonObject{{QStringLiteral("message"), message}}, 201);
    }));

    s.route("PATCH", QStringLiteral("/api/groups/:group/messages/:message"),
            guarded([this](const RecordedRequest &request, const QString &) {
                Group *g = group(request.param(QStringLiteral("group")));
                if (!g) {
                    return failure(404, "NOT_FOUND", QStringLiteral("No such group."));
                }
                const QJsonObject body = request.jsonObject();
                // Iterates by reference so that the edit lands in the stored message; the event
                // and the response then carry copies of the updated object.
                for (QJsonObject &m : g->messages) {
                    if (m[u"id"].toString() == request.param(QStringLiteral("message"))) {
                        m.insert(QStringLiteral("content"), body[u"content"].toString());
                        // Attachments stay as they were unless the request names them, whereas the
                        // content is overwritten even when absent, which makes it empty.
                        if (body.contains(u"attachments")) {
                            m.insert(QStringLiteral("attachments"), body[u"attachments"]);
                        }
                        m.insert(QStringLiteral("editedAt"), iso(provider_.clock().nowUtc()));
                        emitEvent(g->conversationId, QStringLiteral("message.updated"),
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("message.updated")},
                                         {QStringLiteral("conversationId"), g->conversationId},
                                         {QStringLiteral("message"), m}});
                        return answer(QJsonObject{{QStringLiteral("message"), m}});
                    }
                }
                return failure(404, "NOT_FOUND", QStringLiteral("No such message."));
            }));

    s.route("DELETE", QStringLiteral("/api/groups/:group/messages/:message"),
            guarded([this](const RecordedRequest &request, const QString &) {
                Group *g = group(request.param(QStringLiteral("group")));
                if (!g) {
                    return failure(404, "NOT_FOUND", QStringLiteral("No such group."));
                }
                for (QJsonObject &m : g->messages) {
                    if (m[u"id"].toString() == request.param(QStringLiteral("message"))) {
                        // The message stays in the list as a marker, so indexes and cursors that
                        // point at it keep working. Emptying the content also takes it out of
                        // search results.
                        m.insert(QStringLiteral("deletedAt"), iso(provider_.clock().nowUtc()));
                        m.insert(QStringLiteral("content"), QString());
                        emitEvent(g->conversationId, QStringLiteral("message.deleted"),
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("message.deleted")},
                                         {QStringLiteral("conversationId"), g->conversationId},
                                         {QStringLiteral("resourceId"), m[u"id"].toString()}});
                        return FakeResponse::empty(204);
                    }
                }
                return failure(404, "NOT_FOUND", QStringLiteral("No such message."));
            }));

    s.route("GET", QStringLiteral("/api/groups/:group/search"), guarded([this](const RecordedRequest &request, const QString &) {
        Group *g = group(request.param(QStringLiteral("group")));
        QJsonArray found;
        const QString q = request.queryValue(QStringLiteral("q")).toLower();
        if (g) {
            for (const QJsonObject &m : g->messages) {
                // Case-insensitive substring match. An empty query finds nothing rather than
                // everything, and an unknown group yields an empty result instead of a 404.
                if (!q.isEmpty() && m[u"content"].toString().toLower().contains(q)) {
                    found.append(m);
                }
            }
        }
        // Lets a test choose the reply shape: a bare array, JSON that breaks off in the middle
        // under status 200, or, by falling out of the switch, an object with a messages key.
        switch (searchForm) {
        case SearchForm::list: return answer(found);
        case SearchForm::malformed: return FakeResponse::text(200, "{\"messages\": [", "application/json");
        case SearchForm::object: break;
        }
        return answer(QJsonObject{{QStringLiteral("messages"), found}});
    }));

    // Stores nothing and only forwards an event, again including the typist's own streams. An
    // unknown group is answered with 204 too.
    s.route("POST", QStringLiteral("/api/groups/:group/typing"), guarded([this](const RecordedRequest &request, const QString &user) {
        if (Group *g = group(request.param(QStringLiteral("group")))) {
            emitEvent(g->conversationId, QStringLiteral("typing"),
                 QJsonObject{{QStringLiteral("type"), QStringLiteral("typing")},
                             {QStringLiteral("conversationId"), g->conversationId},
                             {QStringLiteral("senderUserId"), user}});
        }
        return FakeResponse::empty(204);
    }));

    s.route("GET", QStringLiteral("/api/realtime/token"), guarded([this](const RecordedRequest &, const QString &user) {
        const QString token = QStringLiteral("rt-") + randomText(20);
        // Realtime tokens live in their own map, without expiry, and are not removed when used, so
        // a client can reconnect with the same one.
        realtimeTokens_.insert(token, user);
        return answer(QJsonObject{{QStringLiteral("token"), token},
                                  {QStringLiteral("url"), origin().toString() + QStringLiteral("/api/realtime")}});
    }));

    s.route("GET", QStringLiteral("/api/realtime/events"), [this](const RecordedRequest &request) {
        // The token comes from the query string, not from a bearer header. An unknown one yields
        // an empty user, which is refused below.
        const QString user = realtimeTokens_.value(request.queryValue(QStringLiteral("token")));
        if (user.isEmpty()) {
            return failure(401, "UNAUTHORIZED", QStringLiteral("Unknown realtime token."));
        }
        // A status outside 200 to 299 replaces the stream with a JSON error. Any value inside that
        // range leads to a stream with status 200.
        if (sse.status < 200 || sse.status > 299) {
            return failure(sse.status, "INTERNAL_SERVER_ERROR", QStringLiteral("Realtime unavailable."));
        }
        HttpHeaders headers;
        headers.set("Content-Type", "text/event-stream");
        headers.set("Cache-Control", "no-cache");
        FakeResponse response = FakeResponse::stream(200, headers, [this, user](std::shared_ptr<FakeStreamWriter> writer) {
            auto stream = std::make_shared<Stream>();
            stream->chatUserId = user;
            stream->writer = std::move(writer);
            streams_.push_back(stream);
            // Heartbeats run on the provider's clock, so they follow the time the test controls
            // there. Each beat arms the next, which is why the closure sits in a shared holder
            // that it can name itself.
            if (sse.heartbeat.count() > 0) {
                std::weak_ptr<Stream> weak = stream;
                auto beatHolder = std::make_shared<std::function<void()>>();
                *beatHolder = [this, weak, beatHolder] {
                    auto s = weak.lock();
                    // Ends the chain: once the stream is gone or closed, no further beat is armed.
                    if (!s || !s->writer->isOpen()) {
                        return;
                    }
                    // A line starting with a colon is a comment in the event-stream format, so
                    // parsers see traffic but dispatch no event.
                    write(s, ":" + sse.lineEnd);
                    // Re-armed outside the firing timer's own callback.
                    QTimer::singleShot(0, this, [this, weak, beatHolder] {
                        // Locked again because the stream may have been removed before this event
                        // loop turn. The next interval is counted from here, so the event loop
                        // must run between two beats.
                        if (auto s = weak.lock()) {
                            s->heartbeat = provider_.clock().schedule(sse.heartbeat, [beatHolder] { (*beatHolder)(); });
                        }
                    });
                };
                stream->heartbeat = provider_.clock().schedule(sse.heartbeat, [beatHolder] { (*beatHolder)(); });
            }
            // Emitted once the stream is in streams_, so a slot that sends an event right away
            // already reaches this client.
            Q_EMIT streamOpened(user);
        });
        // Holds back the whole response, status line included, so a client can be tested while it
        // waits for the head.
        if (sse.stallBeforeHead) {
            response.delay = *sse.stallBeforeHead;
        }
        return response;
    });

    s.route("POST", QStringLiteral("/api/chat/attachments/presign"), guarded([this](const RecordedRequest &request, const QString &) {
        ++uploads.presignCalls;
        QJsonArray files;
        for (const QJsonValue &file : request.jsonObject()[u"files"].toArray()) {
            // Gives keys such as "1700000000000_7_a.png". The counter keeps two files of the same
            // name in one millisecond apart, and the filename is inserted last so that a "%1"
            // inside it is not taken for a placeholder.
            const QString key = QStringLiteral("%1_%2_%3")
                                    .arg(provider_.clock().nowUtc().toMSecsSinceEpoch())
                                    .arg(nextId_++)
                                    .arg(file[u"filename"].toString());
            // The key is encoded to fit one path segment: "a b/c.png" becomes "a%20b%2Fc.png" and
            // still matches a single :key. The plain key is returned beside it for later reads.
            files.append(QJsonObject{{QStringLiteral("uploadUrl"), origin().toString() + QStringLiteral("/api/uploads/")
                                                                      + QString::fromLatin1(QUrl::toPercentEncoding(key))},
                                     {QStringLiteral("key"), key},
                                     {QStringLiteral("contentType"), file[u"contentType"].toString()},
                                     {QStringLiteral("name"), file[u"filename"].toString()},
                                     {QStringLiteral("publicUrl"), QJsonValue::Null}});
        }
        return answer(QJsonObject{{QStringLiteral("files"), files}});
    }));

    // Needs no access token, as the upload URL is used on its own. The body is kept under the key,
    // and a repeated PUT replaces it.
    s.route("PUT", QStringLiteral("/api/uploads/:key"), [this](const RecordedRequest &request) {
        ++uploads.putCalls;
        // Drops are used up before refusals. With both counters at 1, the first PUT loses its
        // connection, the second gets 403 and the third is stored; putCalls counts all three.
        if (uploads.dropFirstPuts > 0) {
            --uploads.dropFirstPuts;
            return FakeResponse::drop().withDelay(uploads.delay);
        }
        if (uploads.forbidFirstPuts > 0) {
            --uploads.forbidFirstPuts;
            return FakeResponse::text(403, "<Error><Code>AccessDenied</Code></Error>", "application/xml")
                .withDelay(uploads.delay);
        }
        stored_.insert(request.param(QStringLiteral("key")), request.body);
        return FakeResponse::empty(200).withDelay(uploads.delay);
    });

    s.route("GET", QStringLiteral("/api/storage/image"), guarded([this](const RecordedRequest &request, const QString &) {
        const QString key = request.queryValue(QStringLiteral("key"));
        // Works on one copy of the knobs, so the checks below agree with each other within a
        // request.
        const StorageKnobs knobs = storageKnobs;
        // Holds the number of reads before this one, failed reads included. With
        // readsBeforeRedirect at 2, the first two are answered directly and the third is
        // redirected.
        const int answeredBefore = storageReads_++;
        // The order of the checks sets which knob wins: failure, missing file, redirect, dropped
        // connection, then a damaged body. Values of failStatus other than 500 and 404 have no
        // effect.
        if (knobs.failStatus == 500) {
            return failure(500, "INTERNAL", QStringLiteral("Storage failed.")).withDelay(knobs.delay);
        }
        if (!stored_.contains(key) || knobs.failStatus == 404) {
            return failure(404, "NOT_FOUND", QStringLiteral("No such file.")).withDelay(knobs.delay);
        }
        if (knobs.redirectTo.isValid() && answeredBefore >= knobs.readsBeforeRedirect) {
            QUrl target = knobs.redirectTo;
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("key"), key);
            // Replaces any query already present in redirectTo, leaving the key as the only
            // parameter.
            target.setQuery(query);
            return FakeResponse::empty(302).withHeader("Location", target.toEncoded()).withDelay(knobs.delay);
        }
        if (knobs.dropConnection) {
            return FakeResponse::drop().withDelay(knobs.delay);
        }
        const QByteArray bytes = stored_.value(key);
        // Announces the full length but sends half: a 10-byte file yields 5 bytes. Stalling leaves
        // the connection open, truncating closes it, and stalling wins if both are set. The Range
        // header is not looked at here.
        if (knobs.stallMidBody || knobs.truncateBody) {
            HttpHeaders headers;
            headers.set("Content-Type", "application/octet-stream");
            headers.set("Content-Length", QByteArray::number(bytes.size()));
            const bool stall = knobs.stallMidBody;
            return FakeResponse::stream(200, headers, [bytes, stall](std::shared_ptr<FakeStreamWriter> writer) {
                writer->write(bytes.left(bytes.size() / 2));
                if (!stall) {
                    writer->close();
                }
            }).withDelay(knobs.delay);
        }
        return storageAnswer(bytes, request.header("Range")).withDelay(knobs.delay);
    }));

    s.route("POST", QStringLiteral("/api/teaching/drafts/:draft/ignore"), guarded([this](const RecordedRequest &request, const QString &) {
        // The draft id comes without a group, so each group is searched. No event is sent, and the
        // answer is ok even when nothing matched.
        for (auto &g : groups_) {
            g->messages.removeIf([&](const QJsonObject &m) { return m[u"id"].toString() == request.param(QStringLiteral("draft")); });
        }
        return answer(QJsonObject{{QStringLiteral("ok"), true}});
    }));

    s.route("POST", QStringLiteral("/api/conversations/:conversation/approve"),
            guarded([this](const RecordedRequest &request, const QString &) {
                Group *g = groupByConversation(request.param(QStringLiteral("conversation")));
                const QJsonObject body = request.jsonObject();
                if (g) {
                    for (QJsonObject &m : g->messages) {
                        if (m[u"id"].toString() == body[u"messageId"].toString()) {
                            m.insert(QStringLiteral("content"), body[u"content"].toString());
                            // The key is removed rather than set to null, so afterwards the
                            // message looks like one that was posted without a status. No event is
                            // sent for the change.
                            m.remove(QStringLiteral("status"));
                        }
                    }
                }
                return answer(QJsonObject{{QStringLiteral("ok"), true}});
            }));
}

// All stream output except closing goes through here, so oneByteWrites affects heartbeats as well
// as events.
void FakeChatService::write(const std::shared_ptr<Stream> &stream, QByteArray bytes)
{
    if (!sse.oneByteWrites) {
        stream->writer->write(bytes);
        return;
    }
    // One byte per turn of the event loop.
    auto writer = stream->writer;
    // The index doubles as the delay in milliseconds, which keeps the bytes in order and splits
    // multi-byte characters and line ends across writes. The lambdas hold the writer, not the
    // stream, so pending bytes survive the stream's removal from the list.
    for (int i = 0; i < bytes.size(); ++i) {
        QTimer::singleShot(i, [writer, byte = bytes.mid(i, 1)] { writer->write(byte); });
    }
}

// Builds one event block and sends it to the open streams of the conversation's members. If no
// group has this conversation id, the member filter is off and each open stream gets the event.
void FakeChatService::emitEvent(const QString &conversationId, const QString &name, const QJsonObject &data)
{
    Group *g = groupByConversation(conversationId);
    QSet<QString> members;
    if (g) {
        for (const QJsonValue &m : g->members) {
            members.insert(m[u"userId"].toString());
        }
    }
    QByteArray payload = QJsonDocument(data).toJson(QJsonDocument::Compact);
    // 0xC3 starts a two-byte UTF-8 sequence and 0x28 cannot continue it, so the payload is invalid
    // in the middle. The knob works for one event and is then cleared, even if no client is
    // connected.
    if (sse.malformedUtf8) {
        payload.insert(payload.size() / 2, "\xC3\x28");
        sse.malformedUtf8 = false;
    }
    const QByteArray &end = sse.lineEnd;
    // Compact JSON contains no raw line breaks, so one data line is enough. The second line end
    // makes the blank line that tells a parser the event is complete.
    QByteArray block = "event: " + name.toUtf8() + end + "data: " + payload + end + end;
    // Read and cleared before sending, so it damages this event only. All receivers of the event
    // get the same first half and are then closed.
    const bool cut = sse.closeMidBlock;
    sse.closeMidBlock = false;
    if (cut) {
        block = block.left(block.size() / 2);
    }
    // Closed streams are dropped only here and in closeStreams, which also destroys their
    // heartbeat handles.
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [](const auto &s) { return !s->writer->isOpen(); }),
                   streams_.end());
    for (const auto &stream : streams_) {
        if (g && !members.contains(stream->chatUserId)) {
            continue;
        }
        write(stream, block);
        if (cut) {
            auto writer = stream->writer;
            // The close must come after the last byte. In one-byte mode a 40-byte block is written
            // at 0 to 39 ms and closed at 45 ms; otherwise the next turn of the event loop is late
            // enough.
            QTimer::singleShot(sse.oneByteWrites ? block.size() + 5 : 0, [writer] { writer->close(); });
        }
    }
}

// Checks each writer instead of returning the list size, since closed streams linger until the
// next event.
int FakeChatService::openStreams() const
{
    return static_cast<int>(std::count_if(streams_.cbegin(), streams_.cend(), [](const auto &s) { return s->writer->isOpen(); }));
}

// Closes each writer before letting go of the streams, so clients see the end of the connection.
// Later connections are still accepted and start a new list.
void FakeChatService::closeStreams()
{
    for (const auto &stream : streams_) {
        stream->writer->close();
    }
    streams_.clear();
}

// ---------------------------------------------------------------------------------------------
// The provider's chat endpoints

QJsonArray ChatProviderModule::reactionRows(const QJsonArray &stored, const QString &viewer)
{
    // Turns stored rows into one viewer's view: userIds ["a", "b"] seen by "b" gives count 2 and
    // mine true. The viewer must be a chat user id, because that is what the rows hold.
    QJsonArray rows;
    for (const QJsonValue &row : stored) {
        const QJsonArray users = row[u"userIds"].toArray();
        // Removing a reaction leaves its row behind with no users; such rows are kept in storage
        // but not shown.
        if (users.isEmpty()) {
            continue;
        }
        rows.append(QJsonObject{{QStringLiteral("messageId"), row[u"messageId"]},
                                {QStringLiteral("emoji"), row[u"emoji"]},
                                {QStringLiteral("count"), users.size()},
                                {QStringLiteral("mine"), users.contains(viewer)},
                                {QStringLiteral("names"), row[u"names"]}});
    }
    return rows;
}

// The handlers capture this, so the module must live as long as the service may call them. Hides
// and mutes are keyed by the provider's user id, reactions by group with chat user ids inside.
void ChatProviderModule::install(FakeProviderService &service)
{
    service.protectedRoute("GET", QStringLiteral("/chat/groups/:group/hides"), [this](const RecordedRequest &request, AuthContext &context) {
        QJsonArray list;
        // A user's hides for all groups share one list, so they are filtered by group on reading.
        for (const QJsonValue &hide : hides.value(context.user.id)) {
            if (hide[u"groupId"].toString() == request.param(QStringLiteral("group"))) {
                list.append(hide);
            }
        }
        return FakeProviderService::ok(list);
    });
    service.protectedRoute("PUT", QStringLiteral("/chat/groups/:group/messages/:message/hides"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               QJsonObject hide{{QStringLiteral("groupId"), request.param(QStringLiteral("group"))},
                                                {QStringLiteral("messageId"), request.param(QStringLiteral("message"))}};
                               // The storage key is optional and is stored only when sent.
                               // Repeating the same request adds another entry.
                               if (request.jsonObject().contains(u"storageKey")) {
                                   hide.insert(QStringLiteral("storageKey"), request.jsonObject()[u"storageKey"]);
                               }
                               hides[context.user.id].append(hide);
                               return FakeProviderService::ok(QJsonObject{{QStringLiteral("ok"), true}});
                           });
    service.protectedRoute("GET", QStringLiteral("/chat/groups/:group/members"), [this](const RecordedRequest &request, AuthContext &) {
        QJsonArray members;
        // Without a chat service attached, or for an unknown group, the answer is an empty list
        // and not an error.
        if (chat_) {
            if (auto *g = chat_->group(request.param(QStringLiteral("group")))) {
                members = g->members;
            }
        }
        return FakeProviderService::ok(members);
    });
    service.protectedRoute("GET", QStringLiteral("/chat/mutes"), [this](const RecordedRequest &, AuthContext &context) {
        return FakeProviderService::ok(QJsonArray::fromStringList(mutes.value(context.user.id)));
    });
    service.protectedRoute("PUT", QStringLiteral("/chat/mutes"), [this](const RecordedRequest &request, AuthContext &context) {
        const QJsonObject body = request.jsonObject();
        QStringList &list = mutes[context.user.id];
        // Removing first keeps muting idempotent: muting twice leaves one entry, and unmuting is
        // the removal alone.
        list.removeAll(body[u"groupId"].toString());
        if (body[u"muted"].toBool()) {
            list.append(body[u"groupId"].toString());
        }
        return FakeProviderService::ok(QJsonObject{{QStringLiteral("ok"), true}});
    });
    service.protectedRoute("GET", QStringLiteral("/chat/groups/:group/reactions"), [this](const RecordedRequest &request, AuthContext &context) {
        return FakeProviderService::ok(
            reactionRows(reactions.value(request.param(QStringLiteral("group"))), FakeChatService::chatUserIdFor(context.user.id)));
    });
    service.protectedRoute("PUT", QStringLiteral("/chat/groups/:group/messages/:message/reactions"),
                           [this](const RecordedRequest &request, AuthContext &context) {
                               const QString group = request.param(QStringLiteral("group"));
                               const QString message = request.param(QStringLiteral("message"));
                               const QString emoji = request.jsonObject()[u"emoji"].toString();
                               const QString viewer = FakeChatService::chatUserIdFor(context.user.id);
                               // Works on a copy that is written back at the end. The first pass
                               // takes the viewer off each reaction to this message, the second
                               // adds the requested one, so a user has at most one reaction per
                               // message.
                               QJsonArray rows = reactions.value(group);
                               bool hadSame = false;
                               for (int i = 0; i < rows.size(); ++i) {
                                   QJsonObject row = rows.at(i).toObject();
                                   if (row[u"messageId"].toString() != message) {
                                       continue;
                                   }
                                   QJsonArray users = row[u"userIds"].toArray();
                                   // Runs backwards because removeAt shifts the later elements
                                   // down.
                                   for (int j = users.size() - 1; j >= 0; --j) {
                                       if (users.at(j).toString() == viewer) {
                                           users.removeAt(j);
                                           // Remembers whether the removed reaction was the
                                           // requested one. Sending "heart" over "heart" clears
                                           // it; sending "heart" over "like" moves the viewer to
                                           // "heart".
                                           hadSame = hadSame || row[u"emoji"].toString() == emoji;
                                       }
                                   }
                                   // The row and its user array are copies, so both have to be put
                                   // back for the change to count.
                                   row.insert(QStringLiteral("userIds"), users);
                                   rows.replace(i, row);
                               }
                               if (!hadSame) {
                                   bool placed = false;
                                   for (int i = 0; i < rows.size(); ++i) {
                                       QJsonObject row = rows.at(i).toObject();
                                       if (row[u"messageId"].toString() == message && row[u"emoji"].toString() == emoji) {
                                           QJsonArray users = row[u"userIds"].toArray();
                                           users.append(viewer);
                                           row.insert(QStringLiteral("userIds"), users);
                                           rows.replace(i, row);
                                           placed = true;
                                       }
                                   }
                                   // A row emptied earlier is reused and keeps its place; only an
                                   // emoji new to this message gets a new row, which starts with
                                   // no names.
                                   if (!placed) {
                                       rows.append(QJsonObject{{QStringLiteral("messageId"), message},
                                                               {QStringLiteral("emoji"), emoji},
                                                               {QStringLiteral("userIds"), QJsonArray{viewer}},
                                                               {QStringLiteral("names"), QJsonArray()}});
                                   }
                               }
                               reactions.insert(group, rows);
                               // Returns the reactions of the whole group, not just those of the
                               // changed message.
                               return FakeProviderService::ok(reactionRows(rows, viewer));
                           });
    service.protectedRoute("PUT", QStringLiteral("/push-tokens"), [this](const RecordedRequest &request, AuthContext &) {
        // Tokens of all users go into one list, and registering twice adds a second entry. The
        // DELETE route removes every copy of the token.
        pushTokens.append(request.jsonObject()[u"token"].toString());
        return FakeProviderService::ok(QJsonObject{{QStringLiteral("ok"), true}});
    });
    service.protectedRoute("DELETE", QStringLiteral("/push-tokens"), [this](const RecordedRequest &request, AuthContext &) {
        pushTokens.removeAll(request.jsonObject()[u"token"].toString());
        return FakeProviderService::ok(QJsonObject{{QStringLiteral("ok"), true}});
    });
}

} // namespace vardek::test
