// The unread summary of a course's chat as the course screens read it: no request for a course
// without a chat, the count from the stored read cursor, a recount on the course's activity tick,
// and failures read as nothing to show.

#include "support/chat_test_app.h"

#include "features/murvex/data/chat_local_store.h"
#include "support/catalog_module.h"

#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

CourseChatUnread settled(ChatTestApp &t, const QString &courseId)
{
    auto sub = t.c().listen(courseChatUnreadProvider(courseId), [](const auto *, const auto &) {});
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!deadline.hasExpired()) {
        const auto value = t.c().read(courseChatUnreadProvider(courseId));
        if (!value.isLoading() && value.hasValue()) {
            return *value.valueOrNull();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    throw AwaitTimeout();
}

} // namespace

class TestCourseChatUnread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCourseWithoutAChatAsksNothing()
    {
        ChatTestApp t;
        t.signInStudent();
        QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra"));
        course.insert(QStringLiteral("murvexGroupId"), QString());
        t.app.service.module<CatalogModule>()->addCourse(course);
        QCOMPARE(settled(t, QStringLiteral("c1")), CourseChatUnread::zero());
        QCOMPARE(t.app.service.server().count("GET", QStringLiteral("/api/groups/:g/messages")), 0);
    }

    void countsAfterTheReadCursor()
    {
        ChatTestApp t;
        const QString user = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), user, 5);
        QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra"));
        course.insert(QStringLiteral("murvexGroupId"), QStringLiteral("g1"));
        t.app.service.module<CatalogModule>()->addCourse(course);
        t.c().read(chatLocalStoreProvider)->saveLastRead(user, QStringLiteral("g1"), QStringLiteral("g1-m0002"));
        QCOMPARE(settled(t, QStringLiteral("c1")), (CourseChatUnread{2, false, false}));

        // A tick of the course's activity counts again.
        t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("content"), QStringLiteral("new")},
                                                            {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")}});
        auto sub = t.c().listen(courseChatUnreadProvider(QStringLiteral("c1")), [](const auto *, const auto &) {});
        bumpCourseChatActivity(t.c(), QStringLiteral("c1"));
        QTRY_COMPARE(t.c().read(courseChatUnreadProvider(QStringLiteral("c1"))).valueOrNull()->count, 3);

        // The chat service down: nothing to show.
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/groups/g1/messages"), FakeResponse::drop());
        bumpCourseChatActivity(t.c(), QStringLiteral("c1"));
        QTRY_COMPARE(*t.c().read(courseChatUnreadProvider(QStringLiteral("c1"))).valueOrNull(), CourseChatUnread::zero());
    }

    // The Tutor's draft awaiting approval after the read cursor: unread for staff, who see it on
    // the chat page, and nothing for a student, who never does.
    void aDraftCountsForStaffOnly_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("count");
        QTest::newRow("student") << QStringLiteral("student") << 1;
        QTest::newRow("staff member") << QStringLiteral("member") << 2;
        QTest::newRow("chat admin") << QStringLiteral("admin") << 2;
    }
    void aDraftCountsForStaffOnly()
    {
        QFETCH(QString, role);
        QFETCH(int, count);
        ChatTestApp t;
        const QString user = t.signInStudent();
        t.app.keychain->entries().insert(QString::fromLatin1(murvex::murvexRoleKey.name), role);
        t.groupWith(QStringLiteral("g1"), user, 3);
        const QDateTime later = QDateTime(QDate(2026, 1, 11), QTime(9, 0), Qt::UTC);
        t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("n1")},
                                                            {QStringLiteral("content"), QStringLiteral("a question")},
                                                            {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                                                            {QStringLiteral("createdAt"), later.toString(Qt::ISODateWithMs)}});
        t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                                            {QStringLiteral("content"), QStringLiteral("the Tutor's answer")},
                                                            {QStringLiteral("role"), QStringLiteral("assistant")},
                                                            {QStringLiteral("status"), QStringLiteral("pending_approval")},
                                                            {QStringLiteral("senderUserId"), QStringLiteral("bot-tutor")},
                                                            {QStringLiteral("createdAt"), later.addSecs(5).toString(Qt::ISODateWithMs)}});
        QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra"));
        course.insert(QStringLiteral("murvexGroupId"), QStringLiteral("g1"));
        t.app.service.module<CatalogModule>()->addCourse(course);
        t.c().read(chatLocalStoreProvider)->saveLastRead(user, QStringLiteral("g1"), QStringLiteral("g1-m0002"));
        QCOMPARE(settled(t, QStringLiteral("c1")), (CourseChatUnread{count, false, false}));
    }
};

QTEST_GUILESS_MAIN(TestCourseChatUnread)
#include "tst_course_chat_unread.moc"
