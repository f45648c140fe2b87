// chat_state_bench: the course chat's conversation state at scale, against the fake chat service
// on loopback.
//
//   cmake --build build --target chat_state_bench && ./build/bench/chat_state_bench
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - folding a "message.new" into a conversation of 10,000 messages takes at most 2 ms (median),
//   and at 20,000 messages at most 2.4 times that;
// - a reload that fills a gap of 120 messages into 10,000 is reported (no goal);
// - 2N live events over loopback take at most 2.4 times the time of N.

#include "core/async/clock_provider.h"
#include "features/murvex/application/course_chat_providers.h"
#include "support/await.h"
#include "support/fake_chat_service.h"
#include "support/test_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Fills a fake chat group with numbered messages, has the chat controller page them in, and times
// what further messages cost it. Setup holds the app, the fake service and the subscription for
// the fold and reload figures; sseMs builds a smaller set of its own and drives the stream client
// directly, with no controller in between. Main needs the 10,000 case first, because its median
// sets the limit of the 20,000 case.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Message i is stamped i seconds after this fixed UTC time, so the data is the same in each run
// and time order follows the index: message 60 is from 00:01:00.
const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// The index is padded to six digits so that ids also sort as text in index order: 7 gives m000007.
QJsonObject chatMessage(int i)
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'))},
                       {QStringLiteral("content"), QStringLiteral("message %1 with some words in it").arg(i)},
                       {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                       {QStringLiteral("senderName"), QStringLiteral("Bo Lind")},
                       {QStringLiteral("createdAt"), kStart.addSecs(i).toString(Qt::ISODateWithMs)}};
}

struct Setup {
    explicit Setup(int messages)
    {
        app.container->overrideWithValue(murvexBaseUrlProvider, app.service.origin());
        app.storeSession(app.student());
        const QString user = FakeChatService::chatUserIdFor(app.student().id);
        const QJsonObject session = chat.issueSession(user, QStringLiteral("student"));
        // The chat session is in the keychain before the controller is first listened to, so its
        // first load can find it.
        app.keychain->entries().insert(QString::fromLatin1(murvex::murvexAccessTokenKey.name), session[u"accessToken"].toString());
        app.keychain->entries().insert(QString::fromLatin1(murvex::murvexUserIdKey.name), user);
        chat.addGroup(QStringLiteral("g1"));
        chat.addMember(QStringLiteral("g1"), user, QStringLiteral("Amara"));
        chat.addMember(QStringLiteral("g1"), QStringLiteral("murvex-classmate"), QStringLiteral("Bo"));
        for (int i = 0; i < messages; ++i) {
            chat.addMessage(QStringLiteral("g1"), chatMessage(i));
        }
        count = messages;
        // The callback is empty because the state is read on demand; the subscription is held to
        // keep the controller listened to until the destructor.
        subscription = app.container->listen(courseChatControllerProvider(QStringLiteral("g1")), [](const auto *, const auto &) {});
        while (!state()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Paging goes on until no cursor is left. Otherwise the folds could be timed on a far
        // smaller conversation than the one named in the result.
        while (state()->nextCursor) {
            await(controller().loadMore());
        }
    }
    ~Setup()
    {
        // The subscription closes before the container it came from goes, and the container goes
        // before the streams end, so no controller is left to react to the closing.
        subscription.close();
        app.container.reset();
        chat.closeStreams();
        app.service.server().closeAllConnections();
    }
    std::optional<CourseChatState> state()
    {
        const auto value = app.container->read(courseChatControllerProvider(QStringLiteral("g1")));
        if (const CourseChatState *s = value.valueOrNull()) {
            return *s;
        }
        return std::nullopt;
    }
    CourseChatController &controller() { return state::notifierOf(*app.container, courseChatControllerProvider(QStringLiteral("g1"))); }

    TestApp app;
    FakeChatService chat{app.service};
    state::Subscription subscription;
    int count = 0;
};

double medianFoldMs(Setup &setup, int folds)
{
    std::vector<double> times;
    for (int i = 0; i < folds; ++i) {
        // Numbers start above the seeded ones, so each event carries a new id: with 10,000 seeded,
        // the 200 folds use m010001 to m010200. The event is built before the timer starts, which
        // keeps that JSON work out of the figure.
        const QJsonObject event{{QStringLiteral("event"), QStringLiteral("message.new")},
                                {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                                                     {QStringLiteral("conversationId"), QStringLiteral("conversation-g1")},
                                                                     {QStringLiteral("message"), chatMessage(setup.count + 1 + i)}}}};
        QElapsedTimer timer;
        timer.start();
        setup.controller().foldEvent(event);
        times.push_back(timer.nsecsElapsed() / 1.0e6);
    }
    std::sort(times.begin(), times.end());
    // The upper of the two middle values when the count is even: index 100 of 200. At least one
    // fold is needed, as an empty list has no element here.
    return times[times.size() / 2];
}

double sseMs(int events)
{
    TestApp app;
    FakeChatService chat(app.service);
    app.container->overrideWithValue(murvexBaseUrlProvider, app.service.origin());
    const QString user = FakeChatService::chatUserIdFor(app.student().id);
    const QJsonObject session = chat.issueSession(user, QStringLiteral("student"));
    app.keychain->entries().insert(QString::fromLatin1(murvex::murvexAccessTokenKey.name), session[u"accessToken"].toString());
    chat.addGroup(QStringLiteral("g1"));
    chat.addMember(QStringLiteral("g1"), user, QStringLiteral("Amara"));
    const auto handle = await(app.container->read(murvexRepositoryProvider)->realtimeToken());
    MurvexSseClient client;
    int received = 0;
    MurvexStreamHandlers handlers;
    handlers.onEvent = [&received](const QJsonObject &) { ++received; };
    auto subscription = client.connect(handle.url, handle.token, handlers);
    // Nothing has been emitted yet, so the event awaited here is one that comes with the
    // connection. Waiting for it keeps connecting out of the timing and makes the later target
    // events + 1: 2,001 for 2,000.
    while (chat.openStreams() < 1 || received < 1) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < events; ++i) {
        chat.emitEvent(QStringLiteral("conversation-g1"), QStringLiteral("message.new"),
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                   {QStringLiteral("conversationId"), QStringLiteral("conversation-g1")},
                                   {QStringLiteral("message"), chatMessage(i)}});
    }
    while (received < events + 1) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double ms = timer.nsecsElapsed() / 1.0e6;
    subscription.reset();
    chat.closeStreams();
    return ms;
}

bool report(const QString &what, double value, double goal, const QString &unit)
{
    const bool pass = value <= goal;
    out() << (pass ? "pass  " : "FAIL  ") << what << ": " << QString::number(value, 'f', 3) << ' ' << unit
          << " (goal <= " << QString::number(goal, 'f', 3) << ")" << Qt::endl;
    return pass;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    bool ok = true;

    // Kept outside the block so that the 20,000 case can use it, while the block's end tears the
    // first Setup down before the second is built.
    double fold10k = 0;
    {
        Setup setup(10000);
        fold10k = medianFoldMs(setup, 200);
        ok &= report(QStringLiteral("message.new fold at 10,000 messages (median)"), fold10k, 2.0, QStringLiteral("ms"));

        // Indices from 50,000 keep clear of the seeded and folded ids, so the reload meets 120
        // messages the controller does not hold.
        for (int i = 0; i < 120; ++i) {
            setup.chat.addMessage(QStringLiteral("g1"), chatMessage(50000 + i));
        }
        QElapsedTimer timer;
        timer.start();
        await(setup.controller().reload());
        out() << "      reload filling a gap of 120 into " << setup.state()->messages.size() - 120 << " messages: "
              << QString::number(timer.nsecsElapsed() / 1.0e6, 'f', 1) << " ms" << Qt::endl;
    }
    {
        Setup setup(20000);
        const double fold20k = medianFoldMs(setup, 200);
        // Twice the messages may cost 2.4 times as much, which leaves 20 percent above linear
        // growth: 0.5 ms before allows 1.2 ms now.
        ok &= report(QStringLiteral("message.new fold at 20,000 messages (median)"), fold20k, 2.4 * fold10k, QStringLiteral("ms"));
    }
    const int n = 2000;
    const double single = sseMs(n);
    const double twice = sseMs(2 * n);
    out() << "      " << n << " live events over loopback: " << QString::number(single, 'f', 1) << " ms" << Qt::endl;
    ok &= report(QStringLiteral("%1 live events over loopback").arg(2 * n), twice, 2.4 * single, QStringLiteral("ms"));
    return ok ? 0 : 1;
}
