// The notifications wrapper end to end: the program's notifier and the host's channel over a
// notification server on a private session bus.

#include "core/notifications/course_chat_notification_id.h"
#include "core/notifications/device_notifications.h"
#include "platform/freedesktop_notifier.h"
#include "platform/notification_channel.h"
#include "core/system/platform_services.h"
#include "support/await.h"
#include "support/fake_notification_server.h"
#include "support/private_session_bus.h"

#include <QTest>

#include <memory>

using namespace vardek;
using namespace vardek::test;

namespace {

// Runs the notifications wrapper with the real FreedesktopNotifier and the host's channel against
// a fake notification server, so that what is checked is what crosses D-Bus. The bus is started
// once and shared by the tests, while init() and cleanup() give each test a fresh server on it. A
// Desktop then installs the services, and has to exist before the DeviceNotifications that use
// them. Ids on the server are the server's own, so the tests read them from what it received and
// do not derive them.
const QString kCourseA = QStringLiteral("course-a");
const QString kCourseB = QStringLiteral("course-b");

// The services as the host sets them up, reduced to the notifier and its channel.
struct Desktop {
    std::shared_ptr<FreedesktopNotifier> notifier = std::make_shared<FreedesktopNotifier>();
    PlatformServices services;
    // Declared last so that it is destroyed first, ending the installation while the services
    // still exist. It is a pointer because installing waits until the notifier and the channel are
    // registered.
    std::unique_ptr<ScopedPlatformServices> installed;

    Desktop()
    {
        services.add<ServiceRole::desktopNotifications>(notifier);
        serveNotificationChannel(services.channels(), notifier);
        installed = std::make_unique<ScopedPlatformServices>(services);
    }
};

void postMessage(DeviceNotifications &notifications, const QString &courseId, const QString &messageId)
{
    vardek::test::await(notifications.showCourseMessage(courseId, QStringLiteral("Algebra I"), messageId,
                                                        QStringLiteral("Hello"), QStringLiteral("Ada"),
                                                        QDateTime::currentDateTimeUtc()));
}

} // namespace

class DeviceNotificationsOnDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none);
        if (!missing.isEmpty()) {
            // A skip in initTestCase() skips the whole class, so a machine without the programs
            // reports no failure.
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs them)").arg(missing.join(", "))));
        }
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
    }

    void init()
    {
        server_ = std::make_unique<FakeNotificationServer>();
        QVERIFY2(server_->start(bus_->address()), qPrintable(server_->errorString()));
    }

    void cleanup() { server_.reset(); }

    void aCourseMessageIsShownAndAClickOpensItsCourse()
    {
        Desktop desktop;
        DeviceNotifications notifications;
        QList<std::optional<QString>> opened;
        notifications.setOnOpenCourse([&opened](std::optional<QString> course) { opened.append(course); });

        vardek::test::await(notifications.showCourseMessage(
            kCourseA, QStringLiteral(" Algebra <I> "), QStringLiteral("msg-1"), QStringLiteral("if a < b && b > c"),
            QStringLiteral("Ada & Bob"), QDateTime::currentDateTimeUtc()));

        QCOMPARE(server_->shown().size(), 1);
        const FakeNotificationServer::Received shown = server_->shown().constFirst();
        // The summary is only trimmed; markup characters stay as they are, unlike in the body.
        QCOMPARE(shown.summary, QStringLiteral("Algebra <I>"));
        // The subtitle becomes the first line of the body, and both parts are escaped, since a
        // body may carry markup.
        QCOMPARE(shown.body, QStringLiteral("Ada &amp; Bob\nif a &lt; b &amp;&amp; b &gt; c"));

        QVERIFY(server_->invokeAction(shown.id, QStringLiteral("default")));
        // The action comes back over the bus as a signal, so the callback runs only once the event
        // loop has turned.
        QTRY_COMPARE(opened, QList<std::optional<QString>>{kCourseA});
    }

    void clearingACourseRemovesOnlyItsNotifications()
    {
        Desktop desktop;
        DeviceNotifications alerts;
        postMessage(alerts, kCourseA, QStringLiteral("msg-1"));
        postMessage(alerts, kCourseB, QStringLiteral("msg-2"));
        postMessage(alerts, kCourseA, QStringLiteral("msg-3"));
        vardek::test::await(alerts.show(QStringLiteral("2 new messages"), courseChatCourseNotificationId(kCourseA),
                                        QString(kCourseA), QStringLiteral("Algebra I")));
        QCOMPARE(server_->shown().size(), 4);
        const uint courseBOnServer = server_->shown().at(1).id;

        vardek::test::await(DeviceNotifications().clearCourse(kCourseA));

        // Three closes for course A: its summary and two messages. Course B's notification is not
        // asked for.
        QCOMPARE(server_->closeRequests().size(), 3);
        QCOMPARE(server_->shown().size(), 1);
        QCOMPARE(server_->shown().constFirst().id, courseBOnServer);
        QCOMPARE(desktop.notifier->shown().size(), 1);
        QCOMPARE(desktop.notifier->shown().constFirst().threadId, kCourseB);
    }

    void withoutAServerTheWrapperIsSilent()
    {
        // Stopped before the notifier is made, so initialisation finds no server.
        server_->stop();
        Desktop desktop;
        DeviceNotifications notifications;

        postMessage(notifications, kCourseA, QStringLiteral("msg-1"));
        vardek::test::await(notifications.clearCourse(kCourseA));

        QVERIFY(notifications.isUnavailable());
        QVERIFY(desktop.notifier->shown().isEmpty());
    }

private:
    // Declared before the server so that the bus is destroyed after it.
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<FakeNotificationServer> server_;
};

QTEST_MAIN(DeviceNotificationsOnDesktopTest)
#include "tst_device_notifications_on_desktop.moc"
