// The notifications wrapper over a fake notifier and the host's notification channel: what a
// course-chat message becomes, when nothing is posted, what a click reports and what clearing a
// course closes, with every failure swallowed.

#include "core/notifications/course_chat_notification_id.h"
#include "core/notifications/device_notifications.h"
#include "platform/notification_channel.h"
#include "support/await.h"
#include "support/fake_platform_services.h"

#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::test;

namespace {

// Posts, clicks and clears course-chat notifications through DeviceNotifications and compares what
// the notifier recorded: the list it shows, the number of initialize calls and the close requests
// in order. A default-constructed DeviceNotifications is given no notifier, so it works with the
// platform services that Fixture holds; a Fixture is therefore declared before the instances that
// use it and destroyed after them. BrokenNotifier takes the other way in, passed to the
// constructor, for failures that are thrown. The calls are coroutines and are awaited before the
// checks, so an exception that escaped the wrapper would fail the test at the await.
const QString kCourseA = QStringLiteral("course-a");
const QString kCourseB = QStringLiteral("course-b");

// The platform's fakes with the host's channel served over the fake notifier.
struct Fixture {
    FakePlatformServices platform;

    // Passing false leaves the channel without a handler, which is how a test gets a host that
    // cannot clear a course's thread.
    explicit Fixture(bool hostServesChannel = true)
    {
        if (hostServesChannel) {
            // The channel gets the same notifier as the platform services, so closes that come
            // through the host land in the same closeRequests() list as direct ones and their
            // order can be checked.
            serveNotificationChannel(platform.services.channels(), platform.notifier);
        }
    }

    FakeDesktopNotifier &notifier() { return *platform.notifier; }

    QList<int> shownIds() const
    {
        QList<int> ids;
        for (const DesktopNotification &shown : platform.notifier->shown()) {
            ids.append(shown.id);
        }
        return ids;
    }

    void postMessage(DeviceNotifications &notifications, const QString &courseId, const QString &messageId)
    {
        vardek::test::await(notifications.showCourseMessage(courseId, QStringLiteral("Algebra I"), messageId,
                                                            QStringLiteral("Hello"), QStringLiteral("Ada"),
                                                            QDateTime::currentDateTimeUtc()));
    }
};

// A notification service that fails where it is told to.
class BrokenNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    bool initializeFails = false;
    bool showFails = false;
    int shows = 0;

    // The co_return below makes this a coroutine, so the exception is kept in the task and reaches
    // the wrapper where it awaits the task, not at the call.
    QCoro::Task<bool> initialize() override
    {
        if (initializeFails) {
            throw std::runtime_error("no notification service (test)");
        }
        co_return true;
    }

    QCoro::Task<> show(DesktopNotification) override
    {
        // Counted before the throw; otherwise the two refused posts in failuresAreSwallowed would
        // read as 0.
        ++shows;
        if (showFails) {
            throw std::runtime_error("the notification was refused (test)");
        }
        co_return;
    }

    QCoro::Task<> close(QList<int>) override { co_return; }
    QList<DesktopNotification> shown() const override { return {}; }
};

} // namespace

class DeviceNotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first three columns go in and the last three are expected. A blank title becomes "Course
    // chat", a blank sender "Someone", and a blank preview takes the sender that results.
    void aCourseMessageBecomesANotification_data()
    {
        QTest::addColumn<QString>("courseTitle");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("body");

        QTest::newRow("texts are trimmed") << "  Algebra I " << " Ada " << "  See you at five \n"
                                           << "Algebra I" << "Ada" << "See you at five";
        QTest::newRow("a course title of spaces") << "   " << "Ada" << "Hello" << "Course chat" << "Ada" << "Hello";
        QTest::newRow("no sender") << "Algebra I" << "" << "Hello" << "Algebra I" << "Someone" << "Hello";
        // The sender " " trims to nothing and becomes "Someone"; the empty preview then takes that
        // fallback too, so subtitle and body are equal.
        QTest::newRow("no sender and no preview") << "Algebra I" << " " << "" << "Algebra I" << "Someone"
                                                  << "Someone";
        QTest::newRow("a preview of spaces gives the sender") << "Algebra I" << " Ada" << "   " << "Algebra I"
                                                              << "Ada" << "Ada";
    }

    void aCourseMessageBecomesANotification()
    {
        QFETCH(QString, courseTitle);
        QFETCH(QString, sender);
        QFETCH(QString, preview);
        Fixture fixture;
        DeviceNotifications notifications;

        vardek::test::await(notifications.showCourseMessage(kCourseA, courseTitle, QStringLiteral("msg-1"), preview,
                                                            sender, QDateTime::currentDateTimeUtc()));

        DesktopNotification expected;
        // The id comes from the message and not from the course, so that two messages of one
        // course stay apart.
        expected.id = courseChatNotificationId(QStringLiteral("msg-1"));
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, body);
        expected.title = title;
        expected.subtitle = subtitle;
        expected.body = body;
        // The course id travels twice: the thread is what clearing a course looks for, the payload
        // is what a click reports.
        expected.threadId = kCourseA;
        expected.payload = kCourseA;
        QCOMPARE(fixture.notifier().shown(), QList<DesktopNotification>{expected});
        // No test line asked for initialisation, so the first post has to do it itself.
        QVERIFY(notifications.isReady());
    }

    void aSecondAlertForAMessageReplacesTheFirst()
    {
        Fixture fixture;
        DeviceNotifications notifications;

        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-2"));

        QCOMPARE(fixture.shownIds(), (QList<int>{courseChatNotificationId(QStringLiteral("msg-1")),
                                                 courseChatNotificationId(QStringLiteral("msg-2"))}));
        // The first post initialises the notifier and the other two reuse that result.
        QCOMPARE(fixture.notifier().initializeCalls(), 1);
    }

    void aPlainNotificationHasNoSubtitleOrThread()
    {
        Fixture fixture;
        DeviceNotifications notifications;

        vardek::test::await(
            notifications.show(QStringLiteral("Ada: hi"), 42, QString(kCourseB), QStringLiteral("Course chat")));
        vardek::test::await(
            notifications.show(QStringLiteral("Someone: hi"), 43, std::nullopt, QStringLiteral("Chat")));

        // threadId stays empty although the payload names a course. A notification posted through
        // show() is thus not part of the course's thread, which is why a summary has to be closed
        // by its own id.
        DesktopNotification withPayload;
        withPayload.id = 42;
        withPayload.title = QStringLiteral("Course chat");
        withPayload.body = QStringLiteral("Ada: hi");
        withPayload.payload = kCourseB;
        DesktopNotification withoutPayload;
        withoutPayload.id = 43;
        withoutPayload.title = QStringLiteral("Chat");
        withoutPayload.body = QStringLiteral("Someone: hi");
        QCOMPARE(fixture.notifier().shown(), (QList<DesktopNotification>{withPayload, withoutPayload}));
        // QString compares null and empty as equal, so the comparison above cannot tell them
        // apart; this check does.
        QVERIFY(fixture.notifier().shown().at(1).payload.isNull());
    }

    // The empty course id is rejected before the notifier is touched: the initialize count stays
    // 0, and neither the direct close nor the host's is requested.
    void anEmptyCourseIdPostsAndClearsNothing()
    {
        Fixture fixture;
        DeviceNotifications notifications;

        fixture.postMessage(notifications, QString(), QStringLiteral("msg-1"));
        vardek::test::await(notifications.clearCourse(QString()));

        QVERIFY(fixture.notifier().shown().isEmpty());
        QCOMPARE(fixture.notifier().initializeCalls(), 0);
        QVERIFY(fixture.notifier().closeRequests().isEmpty());
    }

    void aRefusalSilencesTheInstanceForGood()
    {
        Fixture fixture;
        fixture.notifier().setInitializeAnswer(false);
        DeviceNotifications notifications;

        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        QVERIFY(notifications.isUnavailable());
        QVERIFY(!notifications.isReady());

        // Not asked again, even once the service would say yes.
        fixture.notifier().setInitializeAnswer(true);
        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-2"));
        vardek::test::await(notifications.show(QStringLiteral("hi"), 7, std::nullopt, QStringLiteral("Chat")));
        vardek::test::await(notifications.ensureInitialized());
        // The count is still 1 after a course message, a plain notification and an explicit
        // ensureInitialized(), so the refusal is remembered by each of the three ways in.
        QCOMPARE(fixture.notifier().initializeCalls(), 1);
        QVERIFY(fixture.notifier().shown().isEmpty());

        // A new instance starts over.
        DeviceNotifications another;
        fixture.postMessage(another, kCourseA, QStringLiteral("msg-3"));
        // The second call belongs to `another`, which shows that the refusal is kept per instance
        // and not in shared state.
        QCOMPARE(fixture.notifier().initializeCalls(), 2);
        QCOMPARE(fixture.shownIds(), QList<int>{courseChatNotificationId(QStringLiteral("msg-3"))});
    }

    void failuresAreSwallowed_data()
    {
        QTest::addColumn<bool>("initializeFails");
        QTest::addColumn<bool>("showFails");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("shows");

        // The throw counts as a refusal, so neither post gets as far as show() and the count stays
        // 0.
        QTest::newRow("initialisation fails: silent from then on") << true << false << false << 0;
        // Each post is tried: a refused notification does not silence the instance.
        QTest::newRow("posting fails") << false << true << true << 2;
    }

    void failuresAreSwallowed()
    {
        QFETCH(bool, initializeFails);
        QFETCH(bool, showFails);
        const auto notifier = std::make_shared<BrokenNotifier>();
        notifier->initializeFails = initializeFails;
        notifier->showFails = showFails;
        DeviceNotifications notifications(notifier);

        // Returning normally from both awaits is itself part of the test: await would rethrow an
        // exception that left the wrapper.
        vardek::test::await(notifications.showCourseMessage(kCourseA, QStringLiteral("Algebra I"),
                                                            QStringLiteral("msg-1"), QStringLiteral("Hello"),
                                                            QStringLiteral("Ada"), QDateTime::currentDateTimeUtc()));
        vardek::test::await(notifications.show(QStringLiteral("hi"), 7, std::nullopt, QStringLiteral("Chat")));

        QTEST(notifications.isReady(), "ready");
        QCOMPARE(notifications.isUnavailable(), initializeFails);
        QTEST(notifier->shows, "shows");
    }

    // The payload makes a round trip: the course id goes into the notification and comes back with
    // the click, and a notification without one reports std::nullopt, not an empty string.
    void aClickReportsItsCourse()
    {
        Fixture fixture;
        DeviceNotifications notifications;
        QList<std::optional<QString>> opened;
        notifications.setOnOpenCourse([&opened](std::optional<QString> payload) { opened.append(payload); });
        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        vardek::test::await(notifications.show(QStringLiteral("hi"), 7, std::nullopt, QStringLiteral("Chat")));

        QVERIFY(fixture.notifier().click(courseChatNotificationId(QStringLiteral("msg-1"))));
        QVERIFY(fixture.notifier().click(7));

        QCOMPARE(opened, (QList<std::optional<QString>>{kCourseA, std::nullopt}));
    }

    void onlyLiveInitialisedInstancesReportClicks()
    {
        Fixture fixture;
        int reports = 0;
        const auto count = [&reports](std::optional<QString>) { ++reports; };
        auto gone = std::make_unique<DeviceNotifications>();
        gone->setOnOpenCourse(count);
        // Initialising first matters: without it the instance would not be listening, and its
        // silence after reset() would prove nothing.
        vardek::test::await(gone->ensureInitialized());
        gone.reset();
        // An instance that only clears (as the chat page's do) never listens.
        DeviceNotifications clearing;
        clearing.setOnOpenCourse(count);
        vardek::test::await(clearing.clearCourse(kCourseB));
        DeviceNotifications poster;
        fixture.postMessage(poster, kCourseA, QStringLiteral("msg-1"));

        // The click lands on a shown notification, but its poster has no callback, and the two
        // instances that were given one are gone or never initialised.
        QVERIFY(fixture.notifier().click(courseChatNotificationId(QStringLiteral("msg-1"))));

        QCOMPARE(reports, 0);
    }

    void clearingACourseClosesItsSummaryAndItsThread_data()
    {
        QTest::addColumn<bool>("summaryShown");
        QTest::newRow("with a summary notification") << true;
        QTest::newRow("without one, the thread is still cleared") << false;
    }

    void clearingACourseClosesItsSummaryAndItsThread()
    {
        QFETCH(bool, summaryShown);
        Fixture fixture;
        const int summary = courseChatCourseNotificationId(kCourseA);
        {
            // The posting instance ends with this block, so the clear below cannot draw on
            // anything it remembered.
            DeviceNotifications alerts;
            fixture.postMessage(alerts, kCourseA, QStringLiteral("msg-1"));
            fixture.postMessage(alerts, kCourseB, QStringLiteral("msg-2"));
            fixture.postMessage(alerts, kCourseA, QStringLiteral("msg-3"));
            if (summaryShown) {
                vardek::test::await(alerts.show(QStringLiteral("3 new messages"), summary, QString(kCourseA),
                                                QStringLiteral("Algebra I")));
            }
        }

        // A fresh instance, never initialised, as the chat page makes.
        DeviceNotifications page;
        vardek::test::await(page.clearCourse(kCourseA));

        const int first = courseChatNotificationId(QStringLiteral("msg-1"));
        const int third = courseChatNotificationId(QStringLiteral("msg-3"));
        // Two requests in this order: the summary by its derived id, sent whether or not it is
        // shown, then the message ids that the host finds in the course's thread.
        QCOMPARE(fixture.notifier().closeRequests(), (QList<QList<int>>{{summary}, {first, third}}));
        QCOMPARE(fixture.shownIds(), QList<int>{courseChatNotificationId(QStringLiteral("msg-2"))});
        QCOMPARE(page.isReady(), false);
        // The single call came from `alerts`; clearing asks the notifier to close without
        // initialising it.
        QCOMPARE(fixture.notifier().initializeCalls(), 1);
    }

    void clearingACourseIgnoresFailures_data()
    {
        QTest::addColumn<bool>("closeFails");
        QTest::addColumn<bool>("hostServesChannel");
        QTest::addColumn<QList<QList<int>>>("closeRequests");

        const int summary = courseChatCourseNotificationId(kCourseA);
        const int message = courseChatNotificationId(QStringLiteral("msg-1"));
        // Both requests are recorded although both fail, so the first failure does not stop the
        // second step.
        QTest::newRow("closing fails: the host is still asked") << true << true
                                                                << QList<QList<int>>{{summary}, {message}};
        QTest::newRow("the host does not serve the channel") << false << false << QList<QList<int>>{{summary}};
    }

    void clearingACourseIgnoresFailures()
    {
        QFETCH(bool, closeFails);
        QFETCH(bool, hostServesChannel);
        Fixture fixture(hostServesChannel);
        DeviceNotifications notifications;
        fixture.postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        fixture.notifier().setCloseFails(closeFails);

        vardek::test::await(notifications.clearCourse(kCourseA));

        QTEST(fixture.notifier().closeRequests(), "closeRequests");
    }

    void clearingACourseOutlivesItsInstance()
    {
        Fixture fixture;
        DeviceNotifications alerts;
        fixture.postMessage(alerts, kCourseA, QStringLiteral("msg-1"));

        // The chat page starts the clear and does not wait for it.
        QCoro::Task<> clearing = DeviceNotifications().clearCourse(kCourseA);
        // The temporary instance was destroyed at the end of the statement above, so what remains
        // of the clear has to run without its members.
        vardek::test::await(std::move(clearing));

        QVERIFY(fixture.notifier().shown().isEmpty());
    }
};

// The test class and BrokenNotifier have Q_OBJECT in a .cpp file, so the moc output has to be
// included here for their meta-objects to be compiled in.
QTEST_MAIN(DeviceNotificationsTest)
#include "tst_device_notifications.moc"
