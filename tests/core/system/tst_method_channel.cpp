// Method channels: how a call reaches its handler and what the caller gets back in every case.

#include "core/system/method_channel.h"
#include "support/await.h"
#include "support/next_turn.h"

#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::test;

namespace {

// Each test that uses this name builds a registry of its own, so a handler set in one test cannot
// reach another.
const QString kChannel = QStringLiteral("test/channel");

// Returns both inputs as a two-item list, so a single comparison shows a lost or swapped value.
// The parameters are taken by value because the coroutine still needs them after the wait, when a
// caller's temporaries may be gone.
QCoro::Task<MethodResult> echo(QString method, QVariant argument)
{
    co_await nextTurn();
    co_return MethodResult::success(QVariantList{method, argument});
}

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theHandlerGetsMethodAndArgument()
    {
        MethodChannelRegistry channels;
        channels.channel(kChannel).setHandler(&echo);

        const MethodResult result =
            vardek::test::await(channels.invokeMethod(kChannel, QStringLiteral("ping"), QStringLiteral("course-1")));

        QCOMPARE(result, MethodResult::success(QVariantList{QStringLiteral("ping"), QStringLiteral("course-1")}));
    }

    void aCallWithoutHandlerIsAnError_data()
    {
        QTest::addColumn<bool>("channelExists");
        QTest::newRow("channel nobody set up") << false;
        QTest::newRow("channel whose handler was removed") << true;
    }

    void aCallWithoutHandlerIsAnError()
    {
        QFETCH(bool, channelExists);
        MethodChannelRegistry channels;
        if (channelExists) {
            channels.channel(kChannel).setHandler(&echo);
            // An empty function removes the handler. The second lookup has to reach the same
            // channel as the first: otherwise echo would still be in place and the call would
            // succeed.
            channels.channel(kChannel).setHandler({});
        }

        const MethodResult result = vardek::test::await(channels.invokeMethod(kChannel, QStringLiteral("ping")));

        QCOMPARE(result.kind(), MethodResult::Kind::error);
        // Both rows must give the same code, so a caller cannot tell an unknown channel from one
        // that lost its handler.
        QCOMPARE(result.errorCode(), QStringLiteral("no-handler"));
    }

    void aThrowingHandlerAnswersWithAnError_data()
    {
        QTest::addColumn<bool>("afterAWait");
        QTest::newRow("throws at once") << false;
        QTest::newRow("throws after a wait") << true;
    }

    void aThrowingHandlerAnswersWithAnError()
    {
        QFETCH(bool, afterAWait);
        MethodChannelRegistry channels;
        // The co_await makes this a coroutine even in the row that skips it. The exception is
        // therefore kept in the task and comes out where the task is awaited, not where the
        // handler is called.
        channels.channel(kChannel).setHandler([afterAWait](QString, QVariant) -> QCoro::Task<MethodResult> {
            if (afterAWait) {
                co_await nextTurn();
            }
            throw std::runtime_error("the service is gone");
        });

        const MethodResult result = vardek::test::await(channels.invokeMethod(kChannel, QStringLiteral("ping")));

        // The text of the exception's what() becomes the error message.
        QCOMPARE(result, MethodResult::error(QStringLiteral("handler-failed"), QStringLiteral("the service is gone")));
    }

    void aRunningCallKeepsItsHandlerWhenTheChannelGetsAnother()
    {
        MethodChannelRegistry channels;
        // A coroutine lambda: its captures live in the handler object, not in the call's frame.
        const QString answer = QStringLiteral("from the first handler");
        channels.channel(kChannel).setHandler([answer](QString, QVariant) -> QCoro::Task<MethodResult> {
            co_await nextTurn();
            co_return MethodResult::success(answer);
        });

        auto call = share(channels.invokeMethod(kChannel, QStringLiteral("ping")));
        // Drops the channel's handler while the call is still under way. The lambda reads its
        // captured answer only after the wait, so the call must keep the handler object alive
        // itself.
        channels.channel(kChannel).setHandler({});

        QCOMPARE(awaitFuture(call), MethodResult::success(answer));
    }
};

QTEST_MAIN(MethodChannelTest)
#include "tst_method_channel.moc"
