// Desktop notifications through a notification server on a private session bus: what is posted,
// what the user's clicks report, which notifications a close reaches, and a run without a server.

#include "platform/freedesktop_notifier.h"
#include "platform/linux_platform_services.h"
#include "support/await.h"
#include "support/fake_notification_server.h"
#include "support/private_session_bus.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace vardek;
using namespace vardek::test;

namespace {

// The thread doubles as the payload, so the payload of a click tells which course it was for. With
// the fixed subtitle, the default body reaches a server as "Ada", a line break and "Hello".
DesktopNotification notification(int id, const QString &thread, const QString &body = QStringLiteral("Hello"))
{
    DesktopNotification result;
    result.id = id;
    result.title = QStringLiteral("Algebra I");
    result.subtitle = QStringLiteral("Ada");
    result.body = body;
    result.threadId = thread;
    result.payload = thread;
    return result;
}

// The app's own ids, as given to notification(); the server numbers the same notifications
// differently, see serverIdsOf().
QList<int> idsOf(const QList<DesktopNotification> &notifications)
{
    QList<int> ids;
    for (const DesktopNotification &shown : notifications) {
        ids.append(shown.id);
    }
    return ids;
}

// The ids that the server gave out. Replacing, closing and clicking go by these on the bus, so the
// tests read them from the server instead of assuming a value.
QList<uint> serverIdsOf(const QList<FakeNotificationServer::Received> &notifications)
{
    QList<uint> ids;
    for (const FakeNotificationServer::Received &shown : notifications) {
        ids.append(shown.id);
    }
    return ids;
}

} // namespace

// The bus is shared by the class, while each test and data row gets a new fake server. Most checks
// compare two views that have to agree: what the server received and still shows, and what the
// notifier believes is shown. The notifier is a local of each test, so nothing it remembers
// carries over.
class FreedesktopNotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QStringList missing = PrivateSessionBus::missingPrograms(PrivateSessionBus::SecretService::none);
        // A skip in initTestCase() skips the whole class, so bus_ can be used without a check
        // everywhere else.
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps installs them)").arg(missing.join(", "))));
        }
        bus_ = std::make_unique<PrivateSessionBus>(PrivateSessionBus::SecretService::none);
        QVERIFY2(bus_->isReady(), qPrintable(bus_->errorString()));
        // The icon and the desktop-entry hint of a sent notification are expected to carry this
        // name.
        QGuiApplication::setDesktopFileName(QStringLiteral("halvora-vardek"));
    }

    void init()
    {
        // With a new server the lists of received notifications and close requests start empty, so
        // the tests can count from zero.
        server_ = std::make_unique<FakeNotificationServer>();
        QVERIFY2(server_->start(bus_->address()), qPrintable(server_->errorString()));
    }

    // The old server has to go before the next init() starts another on the same bus.
    void cleanup() { server_.reset(); }

    void aNotificationReachesTheServer_data()
    {
        // The first three columns are what the app posts; the last two are what must arrive at the
        // server.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("sentBody");

        QTest::newRow("the subtitle is the body's first line")
            << "Algebra I" << "Ada" << "See you at five" << "Algebra I" << "Ada\nSee you at five";
        QTest::newRow("without a subtitle the body is alone") << "Reminder" << "" << "Quiz tomorrow" << "Reminder"
                                                             << "Quiz tomorrow";
        QTest::newRow("markup in the body is escaped")
            << "Algebra I" << "Ada" << "<b>x</b> & y > z" << "Algebra I" << "Ada\n&lt;b&gt;x&lt;/b&gt; &amp; y &gt; z";
        QTest::newRow("markup in the subtitle is escaped")
            << "Algebra I" << "<i>Bob</i> & co" << "hi" << "Algebra I" << "&lt;i&gt;Bob&lt;/i&gt; &amp; co\nhi";
        // An ampersand is escaped even where it begins an entity. The five characters typed as
        // &amp; leave as &amp;amp; and so read as typed once the server has undone the escaping.
        QTest::newRow("an entity in the text stays text") << "Algebra I" << "" << "&amp; &#60;" << "Algebra I"
                                                          << "&amp;amp; &amp;#60;";
        // The protocol has the summary as plain text in every server.
        QTest::newRow("the title is sent as it is") << "R&D <lab>" << "" << "hi" << "R&D <lab>" << "hi";
    }

    void aNotificationReachesTheServer()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, body);
        FreedesktopNotifier notifier;
        DesktopNotification posted = notification(17, QStringLiteral("course-a"));
        posted.title = title;
        posted.subtitle = subtitle;
        posted.body = body;

        // True means that a notification server was found.
        QVERIFY(vardek::test::await(notifier.initialize()));
        vardek::test::await(notifier.show(posted));

        QCOMPARE(server_->received().size(), 1);
        const FakeNotificationServer::Received sent = server_->received().constFirst();
        QTEST(sent.summary, "summary");
        QTEST(sent.body, "sentBody");
        QCOMPARE(sent.appName, QStringLiteral("Halvora Vardek"));
        // In the desktop notification protocol, 0 asks for a new notification instead of replacing
        // one.
        QCOMPARE(sent.replacesId, 0u);
        QCOMPARE(sent.appIcon, QStringLiteral("halvora-vardek"));
        // Actions go as pairs of key and label. The key "default" is the one that a click on the
        // notification itself invokes.
        QCOMPARE(sent.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(sent.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("halvora-vardek"));
        // With -1 the server decides how long the notification stays.
        QCOMPARE(sent.expireTimeout, -1);
        // What the app posted is what it sees as shown, unescaped.
        QCOMPARE(notifier.shown(), QList<DesktopNotification>{posted});
    }

    // A server that shows bodies as plain text gets the text as it is.
    void aPlainTextServerGetsTheTextUnescaped()
    {
        // The list leaves out "body-markup", the capability by which a server says that it reads
        // markup in bodies. Escaping for such a server would put the entities themselves on the
        // screen. It is set before the notifier first asks.
        server_->setCapabilities({QStringLiteral("actions"), QStringLiteral("body")});
        FreedesktopNotifier notifier;
        DesktopNotification posted = notification(17, QStringLiteral("course-a"));
        posted.subtitle = QStringLiteral("R&D");
        posted.body = QStringLiteral("<b>x</b> & y");

        QVERIFY(vardek::test::await(notifier.initialize()));
        vardek::test::await(notifier.show(posted));

        QCOMPARE(server_->received().constFirst().body, QStringLiteral("R&D\n<b>x</b> & y"));
    }

    void postingTheSameIdAgainReplacesTheNotification()
    {
        FreedesktopNotifier notifier;
        vardek::test::await(notifier.show(notification(17, QStringLiteral("course-a"), QStringLiteral("first"))));
        const DesktopNotification second = notification(17, QStringLiteral("course-a"), QStringLiteral("second"));

        vardek::test::await(notifier.show(second));

        QCOMPARE(server_->received().size(), 2);
        // The app repeats its own id, 17; the notifier has to translate that into the id that the
        // server gave the first post.
        QCOMPARE(server_->received().at(1).replacesId, server_->received().at(0).id);
        // Two calls arrived but one notification is left, now with the second text.
        QCOMPARE(server_->shown().size(), 1);
        QCOMPARE(server_->shown().constFirst().body, QStringLiteral("Ada\nsecond"));
        QCOMPARE(notifier.shown(), QList<DesktopNotification>{second});
    }

    void clicksReportThePayload_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reported");

        QTest::newRow("a click on ours") << true << "default" << true;
        // The server reports every action by its key, and only "default" counts as a click that
        // opens something.
        QTest::newRow("another action of ours") << true << "dismiss" << false;
        QTest::newRow("a click on another program's") << false << "default" << false;
    }

    void clicksReportThePayload()
    {
        QFETCH(bool, ours);
        QFETCH(QString, action);
        QFETCH(bool, reported);
        FreedesktopNotifier notifier;
        QSignalSpy activated(&notifier, &DesktopNotifier::activated);
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));
        vardek::test::await(notifier.show(notification(2, QStringLiteral("course-b"))));
        const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
        // Called directly on the fake, not over the bus, to stand for a notification that this
        // notifier did not post and whose id it cannot know.
        const uint othersId = server_->Notify(QStringLiteral("Another program"), 0, QString(), QStringLiteral("Mail"),
                                              QStringLiteral("New mail"), actions, {}, -1);
        // The server lists them in the order posted: course-a, course-b, then the other program's.
        const uint courseA = server_->shown().at(0).id;
        const uint courseB = server_->shown().at(1).id;

        // The row chooses whose notification is clicked. The notifier has to recognise its own by
        // the server's id.
        QVERIFY(server_->invokeAction(ours ? courseA : othersId, action));
        // The server's signals arrive in order: once this click is in, the one above was seen.
        QVERIFY(server_->invokeAction(courseB, QStringLiteral("default")));
        QTRY_VERIFY(!activated.isEmpty());
        QTRY_COMPARE(activated.constLast().constFirst().toString(), QStringLiteral("course-b"));

        QStringList payloads;
        for (const QList<QVariant> &arguments : activated) {
            payloads.append(arguments.constFirst().toString());
        }
        // The click on course-b is there in each row. With reported set, course-a comes before it;
        // otherwise course-b is alone, which shows that the first click was dropped and not merely
        // late.
        const QStringList expected = reported ? QStringList{QStringLiteral("course-a"), QStringLiteral("course-b")}
                                              : QStringList{QStringLiteral("course-b")};
        QCOMPARE(payloads, expected);
    }

    void closingAThreadClosesOnlyItsNotifications()
    {
        FreedesktopNotifier notifier;
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));
        vardek::test::await(notifier.show(notification(2, QStringLiteral("course-b"))));
        vardek::test::await(notifier.show(notification(3, QStringLiteral("course-a"))));
        // A notification without a thread must not be caught by closing one.
        vardek::test::await(notifier.show(notification(4, QString())));
        const QList<uint> serverIds = serverIdsOf(server_->shown());

        vardek::test::await(notifier.closeThread(QStringLiteral("course-a")));

        // Ids 1 and 3 are in course-a, at positions 0 and 2 on the server. Exactly these two are
        // asked to close, in the order they were posted, and 2 and 4 stay in both views.
        QCOMPARE(server_->closeRequests(), (QList<uint>{serverIds.at(0), serverIds.at(2)}));
        QCOMPARE(serverIdsOf(server_->shown()), (QList<uint>{serverIds.at(1), serverIds.at(3)}));
        QCOMPARE(idsOf(notifier.shown()), (QList<int>{2, 4}));
    }

    void aNotificationClosedOnTheServerIsForgotten()
    {
        FreedesktopNotifier notifier;
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));
        vardek::test::await(notifier.show(notification(2, QStringLiteral("course-a"))));
        const QList<uint> serverIds = serverIdsOf(server_->shown());

        // The server closes this one by itself, as when the user dismisses it.
        QVERIFY(server_->closeOnServer(serverIds.at(0)));

        // The notifier learns of it by a signal over the bus, so its list is right only after the
        // event loop has run.
        QTRY_COMPARE(idsOf(notifier.shown()), QList<int>{2});
        vardek::test::await(notifier.closeThread(QStringLiteral("course-a")));
        // Just the one still open is asked to close; the id of the forgotten one is not sent
        // again.
        QCOMPARE(server_->closeRequests(), QList<uint>{serverIds.at(1)});
        // Posted again, it is a new notification rather than a replacement of the closed one.
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));
        QCOMPARE(server_->received().constLast().replacesId, 0u);
    }

    void aCloseAskedWhilePostingFindsTheNotification()
    {
        FreedesktopNotifier notifier;
        QVERIFY(vardek::test::await(notifier.initialize()));

        // Not awaited, so the server's answer, and with it the id needed for closing, is still to
        // come when close() is called.
        auto posting = notifier.show(notification(1, QStringLiteral("course-a")));
        // close() has to wait for the post it overlaps. If it looked only at what is already
        // shown, it would find nothing and the notification would stay on screen.
        vardek::test::await(notifier.close(QList<int>{1}));

        // Awaited as well, so that an error of the post would fail the test.
        vardek::test::await(std::move(posting));
        QCOMPARE(server_->received().size(), 1);
        QCOMPARE(server_->closeRequests(), QList<uint>{server_->received().constFirst().id});
        QVERIFY(server_->shown().isEmpty());
        QVERIFY(notifier.shown().isEmpty());
    }

    void aRefusedNotificationIsAnError()
    {
        FreedesktopNotifier notifier;
        server_->setRefusesNotifications(true);

        // The refusal is carried by the future of show() and thrown when that is awaited. This
        // differs from having no server at all, where show() ends without an error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a")))));

        // A refused notification must not be remembered, since there is no server id by which it
        // could later be closed.
        QVERIFY(notifier.shown().isEmpty());
    }

    void withoutAServerNothingIsPostedForTheRun()
    {
        // init() has started a server, so it is stopped before the notifier looks for one.
        server_->stop();
        FreedesktopNotifier notifier;

        QVERIFY(!vardek::test::await(notifier.initialize()));
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));
        // A server that appears later is not asked again.
        QVERIFY2(server_->start(bus_->address()), qPrintable(server_->errorString()));
        // The first result holds for the life of this notifier: still false, though a server now
        // runs on the same bus.
        QVERIFY(!vardek::test::await(notifier.initialize()));
        vardek::test::await(notifier.show(notification(2, QStringLiteral("course-a"))));
        vardek::test::await(notifier.closeThread(QStringLiteral("course-a")));

        QVERIFY(server_->received().isEmpty());
        QVERIFY(server_->closeRequests().isEmpty());
        QVERIFY(notifier.shown().isEmpty());
    }

    void withoutABusNothingIsPosted()
    {
        // The name belongs to no connection, so Qt gives a disconnected one. server_ is running
        // all the while, and its empty list shows that nothing found another way to it.
        FreedesktopNotifier notifier(QDBusConnection(QStringLiteral("no such connection")));

        QVERIFY(!vardek::test::await(notifier.initialize()));
        vardek::test::await(notifier.show(notification(1, QStringLiteral("course-a"))));

        QVERIFY(notifier.shown().isEmpty());
        QVERIFY(server_->received().isEmpty());
    }

    void theProgramPostsThroughTheSessionBusServer()
    {
        const auto services = createLinuxPlatformServices();
        // The cast makes sure that the Linux services hand out this implementation for the role;
        // for another one the pointer would be null.
        const auto notifier =
            std::dynamic_pointer_cast<FreedesktopNotifier>(services->get<ServiceRole::desktopNotifications>());
        QVERIFY(notifier);

        vardek::test::await(notifier->show(notification(1, QStringLiteral("course-a"))));

        // The notifier was not told which bus to use, so the arrival here shows that it reached
        // the one the fake server is on.
        QCOMPARE(server_->shown().size(), 1);
    }

private:
    std::unique_ptr<PrivateSessionBus> bus_;
    // Declared after the bus, so that the server is destroyed first, while its bus is still there.
    std::unique_ptr<FakeNotificationServer> server_;
};

QTEST_MAIN(FreedesktopNotifierTest)
#include "tst_freedesktop_notifier.moc"
