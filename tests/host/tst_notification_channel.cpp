// The channel "vardek/notifications" over a fake notifier: which calls close which notifications,
// and what each call answers.

#include "core/system/method_channel.h"
#include "platform/notification_channel.h"
#include "support/await.h"
#include "support/fake_desktop_notifier.h"

#include <QRegularExpression>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// Calls the channel by name through a registry and checks the answer, the notifications left and
// the removals asked of the notifier. Every run builds its own fixture, whose constructor serves
// the channel over the fake and then posts ids 1 to 5, so each row starts from the same five. A
// row's course id selects by thread: "course-a" owns 1 and 3, which leaves 2, 4 and 5.
struct Fixture {
    std::shared_ptr<FakeDesktopNotifier> notifier = std::make_shared<FakeDesktopNotifier>();
    MethodChannelRegistry channels;

    Fixture()
    {
        serveNotificationChannel(channels, notifier);
        // Two courses' chats, one course id in other letter case, one plain notification.
        post(1, QStringLiteral("course-a"));
        post(2, QStringLiteral("course-b"));
        post(3, QStringLiteral("course-a"));
        post(4, QStringLiteral("Course-A"));
        post(5, QString());
    }

    // Waits for each notification to be shown before returning, so the posting order is fixed and
    // the tests start with all five in place.
    void post(int id, const QString &thread)
    {
        DesktopNotification notification;
        notification.id = id;
        notification.title = QStringLiteral("Course %1").arg(id);
        notification.body = QStringLiteral("Hello");
        notification.threadId = thread;
        notification.payload = thread;
        vardek::test::await(notifier->show(notification));
    }

    // Keeps the notifier's own order, so the expected lists in the rows depend on order as well as
    // content.
    QList<int> shownIds() const
    {
        QList<int> ids;
        for (const DesktopNotification &notification : notifier->shown()) {
            ids.append(notification.id);
        }
        return ids;
    }
};

} // namespace

class NotificationChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("implemented");
        QTest::addColumn<QList<int>>("remaining");
        // One inner list of ids per removal request. {{1, 3}} is a single request for two ids,
        // {{}} a single request for none, and {} means the notifier was not asked at all.
        QTest::addColumn<QList<QList<int>>>("closeRequests");

        const QList<int> all{1, 2, 3, 4, 5};
        QTest::newRow("course with notifications: all of its thread go, in posting order")
            << "clearThread" << QVariant(QStringLiteral("course-a")) << true << QList<int>{2, 4, 5}
            << QList<QList<int>>{{1, 3}};
        QTest::newRow("thread ids compare case-sensitively")
            << "clearThread" << QVariant(QStringLiteral("Course-A")) << true << QList<int>{1, 2, 3, 5}
            << QList<QList<int>>{{4}};
        QTest::newRow("course without notifications: the removal is still asked for")
            << "clearThread" << QVariant(QStringLiteral("course-z")) << true << all << QList<QList<int>>{{}};
        // A QVariant holding 42 converts readily to the text "42", so the refusal has to come from
        // checking the argument's type, not from a failed conversion.
        QTest::newRow("a number is no course id") << "clearThread" << QVariant(42) << false << all
                                                   << QList<QList<int>>{};
        // Converted to text, these bytes would match a real thread and close 1 and 3. The row
        // expects all five to stay.
        QTest::newRow("bytes are no course id") << "clearThread" << QVariant(QByteArray("course-a")) << false
                                                 << all << QList<QList<int>>{};
        QTest::newRow("no argument") << "clearThread" << QVariant() << false << all << QList<QList<int>>{};
        QTest::newRow("method name in other letter case")
            << "ClearThread" << QVariant(QStringLiteral("course-a")) << false << all << QList<QList<int>>{};
        QTest::newRow("another method") << "clear" << QVariant(QStringLiteral("course-a")) << false << all
                                         << QList<QList<int>>{};
    }

    void answers()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(bool, implemented);
        QFETCH(QList<int>, remaining);
        QFETCH(QList<QList<int>>, closeRequests);
        Fixture fixture;

        const MethodResult result = vardek::test::await(
            fixture.channels.invokeMethod(QString::fromLatin1(kNotificationChannel), method, argument));

        // The fake removes on a later turn of the event loop, so the removal being done when the
        // answer arrives shows that the channel answers after it.
        QCOMPARE(result, implemented ? MethodResult::success() : MethodResult::notImplemented());
        // Holds for both outcomes: neither a success nor a refusal carries a value.
        QVERIFY(result.value().isNull());
        QCOMPARE(fixture.shownIds(), remaining);
        QCOMPARE(fixture.notifier->closeRequests(), closeRequests);
    }

    // A removal that fails is logged as a warning and not passed to the caller, who gets the same
    // empty success as usual.
    void aFailingRemovalStillAnswersEmpty()
    {
        Fixture fixture;
        fixture.notifier->setCloseFails(true);
        // Must come before the call, since it applies to messages still to come. The test also
        // fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("closing a thread's notifications failed")));

        const MethodResult result = vardek::test::await(fixture.channels.invokeMethod(
            QString::fromLatin1(kNotificationChannel), QStringLiteral("clearThread"), QStringLiteral("course-a")));

        QCOMPARE(result, MethodResult::success());
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QCOMPARE(fixture.shownIds(), (QList<int>{1, 2, 3, 4, 5}));
    }
};

QTEST_MAIN(NotificationChannelTest)
#include "tst_notification_channel.moc"
