// The user's own messages from the composer to the service's copy, against the fake chat service:
// a page left while a message is on its way, an answer lost after the service stored the message,
// what a restart finds in the outbox, messages written quickly one after the other, a process
// killed just after Enter (a child process of this test), quotes of deleted and of file-only
// messages, the way back online, and a conversation that does not know its user.

#include "support/catalog_module.h"
#include "support/chat_test_app.h"

#include "core/async/clock_provider.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_outbox.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

using Value = state::AsyncValue<CourseChatState>;

struct Watch {
    Watch(ChatTestApp &t, const QString &groupId) : t(t), groupId(groupId)
    {
        subscription = t.c().listen(courseChatControllerProvider(groupId), [](const Value *, const Value &) {});
    }
    Value value() const { return t.c().read(courseChatControllerProvider(groupId)); }
    std::optional<CourseChatState> state() const
    {
        const Value v = value();
        if (const CourseChatState *s = v.valueOrNull()) {
            return *s;
        }
        return std::nullopt;
    }
    bool loaded() const { return state().has_value(); }
    CourseChatController &controller() { return state::notifierOf(t.c(), courseChatControllerProvider(groupId)); }
    QList<MurvexMessage> withContent(const QString &content) const
    {
        QList<MurvexMessage> out;
        const std::optional<CourseChatState> s = state();
        for (const MurvexMessage &m : s->messages) {
            if (m.content == content) {
                out.append(m);
            }
        }
        return out;
    }
    std::optional<MurvexMessage> byId(const QString &id) const
    {
        const std::optional<CourseChatState> s = state();
        for (const MurvexMessage &m : s->messages) {
            if (m.id == id) {
                return m;
            }
        }
        return std::nullopt;
    }
    ChatTestApp &t;
    QString groupId;
    state::Subscription subscription;
};

const QString kGroup = QStringLiteral("g1");

QJsonObject message(const QString &id, const QString &sender, const QString &content, const QDateTime &at)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), sender},
                       {QStringLiteral("senderName"), sender == QLatin1String("murvex-staff") ? QStringLiteral("Dr Vale")
                                                                                              : QStringLiteral("Amara Okafor")},
                       {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)}};
}

// The messages of the group on the service with this text.
int onService(ChatTestApp &t, const QString &content)
{
    int n = 0;
    for (const QJsonObject &m : t.chat.group(kGroup)->messages) {
        n += m[u"content"].toString() == content ? 1 : 0;
    }
    return n;
}

QString outboxText(ChatTestApp &t, const QString &user)
{
    return t.c().read(chatLocalStoreProvider)->readOutbox(user, kGroup).value_or(QString());
}

// The local store of a test over a folder of its own (the test app keeps it in memory only).
void storeIn(ChatTestApp &t, const QString &directory)
{
    ChatLocalStore::Options options;
    options.directory = [directory] { return directory; };
    options.clock = t.c().read(clockProvider);
    t.c().overrideWithValue(chatLocalStoreProvider, std::make_shared<ChatLocalStore>(options));
}

void addCourse(ChatTestApp &t)
{
    QJsonObject course = CatalogModule::courseJson(QStringLiteral("c1"), QStringLiteral("Algebra course"));
    course.insert(QStringLiteral("murvexGroupId"), kGroup);
    t.app.service.module<CatalogModule>()->addCourse(course);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- the child process: the chat page of course "c1" over the parent's fake service, a message
// typed and sent with Enter; it says "sent" the moment the composer is empty and waits to be
// killed.

int runChild(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QUrl apiBase(QString::fromLocal8Bit(argv[2]));
    const QUrl origin(QString::fromLocal8Bit(argv[3]));
    const QString dataDir = QString::fromLocal8Bit(argv[4]);
    const QJsonObject keys = QJsonDocument::fromJson(readFile(QString::fromLocal8Bit(argv[5]))).object();
    const QString text = QString::fromLocal8Bit(argv[6]);

    auto keychain = std::make_shared<MemoryKeychainBackend>();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        keychain->entries().insert(it.key(), it.value().toString());
    }
    SecureStorage::Options storageOptions;
    storageOptions.appSupportDirectory = dataDir;
    auto storage = std::make_shared<SecureStorage>(keychain, storageOptions);
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = apiBase;
    auto api = std::make_shared<ApiClient>(storage, apiOptions);
    state::Container container;
    container.overrideWithValue(clockProvider, &Clock::system());
    container.overrideWithValue(secureStorageProvider, storage);
    container.overrideWithValue(apiClientProvider, api);
    container.overrideWithValue(murvexBaseUrlProvider, origin);
    container.overrideWithValue(chatRandomProvider, std::function<int(int)>([](int) { return 0; }));
    ChatLocalStore::Options options;
    options.directory = [dataDir] { return dataDir; };
    container.overrideWithValue(chatLocalStoreProvider, std::make_shared<ChatLocalStore>(options));

    auto screen = std::make_unique<CourseChatScreen>(container, QStringLiteral("c1"));
    screen->resize(800, 600);
    screen->show();
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (screen->thread() && container.read(courseChatControllerProvider(kGroup)).valueOrNull()) {
            break;
        }
    }
    if (!screen->thread()) {
        std::fputs("no chat\n", stdout);
        return 2;
    }
    CourseChatComposer *composer = screen->thread()->composer();
    QTest::keyClicks(composer->field(), text);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    if (!composer->field()->toPlainText().isEmpty()) {
        std::fputs("not sent\n", stdout);
        return 3;
    }
    std::fputs("sent\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestChatOutbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The page is left while the message is on its way: the outbox still settles it, and the
    // next visit shows it once, delivered, with nothing to retry.
    void leavingWhileSendingStillSettlesTheMessage()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        auto watch = std::make_unique<Watch>(t, kGroup);
        QTRY_VERIFY(watch->loaded());
        t.app.service.server().script("POST", QStringLiteral("/api/groups/g1/messages"),
                                      FakeResponse::fromRoute().withDelay(std::chrono::seconds(2)));
        auto sending = share(watch->controller().send({}, QStringLiteral("see you there"), std::nullopt));
        QTRY_COMPARE(t.chat.posts.received, 1);
        // Shown once: the local copy, or the live copy the service sent before its answer.
        QTRY_COMPARE(watch->withContent(QStringLiteral("see you there")).size(), 1);
        // Leave the chat.
        watch.reset();
        QTRY_VERIFY(!t.c().exists(courseChatControllerProvider(kGroup)));
        clock.advance(std::chrono::seconds(2));
        awaitFuture(sending);
        QCOMPARE(outboxText(t, me), QStringLiteral("[]"));

        Watch again(t, kGroup);
        QTRY_VERIFY(again.loaded());
        const QList<MurvexMessage> shown = again.withContent(QStringLiteral("see you there"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first().isLocal());
        QVERIFY(!shown.first().failed);
        QCOMPARE(t.chat.posts.received, 1);
    }

    // The service stored the message but its answer was lost: the message is not sent again;
    // the service's list settles it (a reload, or a retry that looks there first).
    void aLostAnswerIsFoundInTheServicesList_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("a reload") << false;
        QTest::newRow("a retry") << true;
    }
    void aLostAnswerIsFoundInTheServicesList()
    {
        QFETCH(bool, retry);
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        // No live stream: nothing but the list tells the conversation.
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/realtime/token"),
                                             FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        Watch w(t, kGroup);
        QTRY_VERIFY(w.loaded());
        t.chat.posts.storeThenDrop = 1;
        await(w.controller().send({}, QStringLiteral("stored once"), std::nullopt));
        // The transport sends a create once: the dropped connection is not answered by a second post.
        QCOMPARE(t.chat.posts.received, 1);
        // The body is the service's documented one: nothing of the client's own id goes with it.
        const QJsonObject posted = t.app.service.server().last("POST", QStringLiteral("/api/groups/g1/messages"))->jsonObject();
        QCOMPARE(posted.keys(), QStringList{QStringLiteral("content")});
        QCOMPARE(onService(t, QStringLiteral("stored once")), 1);
        const MurvexMessage local = w.withContent(QStringLiteral("stored once")).first();
        QVERIFY(local.isLocal() && local.failed);

        if (retry) {
            await(w.controller().retry(local.id));
        } else {
            await(w.controller().reload());
        }
        const QList<MurvexMessage> shown = w.withContent(QStringLiteral("stored once"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first().isLocal());
        QVERIFY(!shown.first().failed);
        QCOMPARE(t.chat.posts.received, 1);
        QCOMPARE(onService(t, QStringLiteral("stored once")), 1);
        QCOMPARE(outboxText(t, me), QStringLiteral("[]"));
        // Retry of what is gone does nothing.
        await(w.controller().retry(local.id));
        QCOMPARE(t.chat.posts.received, 1);
    }

    // What the outbox held when the app ended: the first load settles it against the service's
    // page (nothing is sent by itself); a message the service does not hold comes back failed
    // and goes out once, when the user sends it again.
    void aRestartSettlesWhatWasOnItsWay_data()
    {
        QTest::addColumn<bool>("onTheService");
        QTest::newRow("on the service") << true;
        QTest::newRow("not on the service") << false;
    }
    void aRestartSettlesWhatWasOnItsWay()
    {
        QFETCH(bool, onTheService);
        const bool delivered = onTheService;
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        const QDateTime sentAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        MurvexMessage local;
        local.id = QStringLiteral("local-1700000000000000");
        local.content = QStringLiteral("on its way");
        local.role = QStringLiteral("user");
        local.senderUserId = me;
        local.senderName = QStringLiteral("You");
        local.createdAt = sentAt;
        local.pending = true;
        t.c().read(chatLocalStoreProvider)->saveOutbox(me, kGroup, encodeChatOutbox({local}));
        if (onTheService) {
            // As the service keeps it: what was sent, nothing of the client's own id.
            t.chat.addMessage(kGroup, message(QStringLiteral("s1"), me, QStringLiteral("on its way"), sentAt.addSecs(1)));
        }

        Watch w(t, kGroup);
        QTRY_VERIFY(w.loaded());
        QList<MurvexMessage> shown = w.withContent(QStringLiteral("on its way"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().isLocal(), !delivered);
        QCOMPARE(shown.first().failed, !delivered);
        QCOMPARE(t.chat.posts.received, 0);
        if (!delivered) {
            await(w.controller().retry(local.id));
            shown = w.withContent(QStringLiteral("on its way"));
            QCOMPARE(shown.size(), 1);
            QVERIFY(!shown.first().isLocal());
            QCOMPARE(t.chat.posts.received, 1);
        }
        QCOMPARE(onService(t, QStringLiteral("on its way")), 1);
        QCOMPARE(outboxText(t, me), QStringLiteral("[]"));
    }

    // The same text written twice while the first one's fate is not known: the service's copies
    // are counted, so a copy that another message accounts for (the second one's, or an identical
    // message already there when the first was written) never settles the first. The first shows
    // delivered only when the service stored it; otherwise it stays failed, also after a restart
    // of the outbox, and Retry sends it once.
    void anIdenticalTextIsCountedNotTakenForAnother_data()
    {
        QTest::addColumn<bool>("alreadyThere"); // the user's identical message from a minute before
        QTest::addColumn<bool>("firstStored");  // the service stored the first before its connection dropped
        QTest::addColumn<bool>("secondSent");   // the same text written again and delivered
        QTest::addColumn<bool>("restart");      // the outbox read again from the file before the reload
        QTest::newRow("lost before the service, the second delivered") << false << false << true << false;
        QTest::newRow("lost before the service, the second delivered, restart") << false << false << true << true;
        QTest::newRow("stored, answer lost, the second delivered") << false << true << true << false;
        QTest::newRow("stored, answer lost, the second delivered, restart") << false << true << true << true;
        QTest::newRow("lost before the service, the same text there before") << true << false << false << false;
        QTest::newRow("lost before the service, the same text there before, restart") << true << false << false << true;
        QTest::newRow("stored, answer lost, the same text there before") << true << true << false << false;
    }
    void anIdenticalTextIsCountedNotTakenForAnother()
    {
        QFETCH(bool, alreadyThere);
        QFETCH(bool, firstStored);
        QFETCH(bool, secondSent);
        QFETCH(bool, restart);
        const QString text = QStringLiteral("ok, thanks");
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        if (alreadyThere) {
            t.chat.addMessage(kGroup, message(QStringLiteral("earlier"), me, text, QDateTime::currentDateTimeUtc().addSecs(-60)));
        }
        // No live stream: only the lists and the answers tell the outbox.
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/realtime/token"),
                                             FakeResponse::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        auto watch = std::make_unique<Watch>(t, kGroup);
        QTRY_VERIFY(watch->loaded());
        if (firstStored) {
            t.chat.posts.storeThenDrop = 1;
        } else {
            // The connection drops before the service reads the post.
            t.app.service.server().script("POST", QStringLiteral("/api/groups/g1/messages"), FakeResponse::drop());
        }
        await(watch->controller().send({}, text, std::nullopt));
        QString first;
        for (const MurvexMessage &m : watch->withContent(text)) {
            if (m.isLocal()) {
                first = m.id;
            }
        }
        QVERIFY(!first.isEmpty());
        QVERIFY(watch->byId(first)->failed);
        if (secondSent) {
            await(watch->controller().send({}, text, std::nullopt));
        }
        const int copiesBefore = (alreadyThere ? 1 : 0) + (firstStored ? 1 : 0) + (secondSent ? 1 : 0);
        QCOMPARE(onService(t, text), copiesBefore);

        if (restart) {
            watch.reset();
            QTRY_VERIFY(!t.c().exists(courseChatControllerProvider(kGroup)));
            t.c().invalidate(courseChatOutboxProvider);
            watch = std::make_unique<Watch>(t, kGroup);
            QTRY_VERIFY(watch->loaded());
        }
        await(watch->controller().reload());
        const int postsBefore = t.chat.posts.received;
        std::optional<MurvexMessage> shownFirst = watch->byId(first);
        // Delivered when the service holds it: shown only as the service's copy; else failed.
        QCOMPARE(!shownFirst.has_value(), firstStored);
        if (!firstStored) {
            QVERIFY(shownFirst->failed);
            await(watch->controller().retry(first));
            QVERIFY(!watch->byId(first));
            QCOMPARE(t.chat.posts.received, postsBefore + 1);
        }
        // Every message the user wrote is on the service once, and shown once, delivered.
        const int copies = (alreadyThere ? 1 : 0) + 1 + (secondSent ? 1 : 0);
        QCOMPARE(onService(t, text), copies);
        const QList<MurvexMessage> shown = watch->withContent(text);
        QCOMPARE(shown.size(), copies);
        for (const MurvexMessage &m : shown) {
            QVERIFY(!m.isLocal());
        }
        QCOMPARE(outboxText(t, me), QStringLiteral("[]"));
    }

    // Messages written one after the other while the first is still on its way: the composer
    // takes each Enter, and they go out one at a time in the order written.
    void messagesWrittenQuicklyGoOutInOrder()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        addCourse(t);
        t.app.service.server().script("POST", QStringLiteral("/api/groups/g1/messages"),
                                      FakeResponse::fromRoute().withDelay(std::chrono::seconds(3)), 3);
        CourseChatScreen screen(t.c(), QStringLiteral("c1"));
        screen.resize(800, 600);
        screen.show();
        QTRY_VERIFY(screen.thread());
        Watch w(t, kGroup);
        QTRY_VERIFY(w.loaded());
        CourseChatComposer *composer = screen.thread()->composer();
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            QTest::keyClicks(composer->field(), text);
            QTest::keyClick(composer->field(), Qt::Key_Return);
            QCOMPARE(composer->field()->toPlainText(), QString());
        }
        // All three show at once, pending, in order; one post is on its way.
        QStringList pending;
        const std::optional<CourseChatState> shown = w.state();
        for (const MurvexMessage &m : shown->messages) {
            if (m.isLocal()) {
                QVERIFY(m.pending);
                pending << m.content;
            }
        }
        QCOMPARE(pending, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
        QTRY_COMPARE(t.chat.posts.received, 1);
        for (int i = 2; i <= 3; ++i) {
            clock.advance(std::chrono::seconds(3));
            QTRY_COMPARE(t.chat.posts.received, i);
        }
        clock.advance(std::chrono::seconds(3));
        QStringList onServiceInOrder;
        for (const QJsonObject &m : t.chat.group(kGroup)->messages) {
            if (m[u"senderUserId"].toString() == me) {
                onServiceInOrder << m[u"content"].toString();
            }
        }
        QCOMPARE(onServiceInOrder, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
        QTRY_COMPARE(outboxText(t, me), QStringLiteral("[]"));
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            QTRY_COMPARE(w.withContent(text).size(), 1);
            QTRY_VERIFY(!w.withContent(text).first().isLocal());
        }
    }

    // The process is killed the moment the composer lets go of the text (a child process of this
    // test, over the same service and folder): the message is in the outbox on disk, the draft is
    // empty, and the next run shows it exactly once: delivered when the service had stored it,
    // else failed, and sent once by Retry.
    void killedJustAfterEnter_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("before the service got it") << false;
        QTest::newRow("after the service stored it") << true;
    }
    void killedJustAfterEnter()
    {
        QFETCH(bool, stored);
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        addCourse(t);
        // The service never answers the post: stored first, or not even that.
        t.app.service.server().scriptForever("POST", QStringLiteral("/api/groups/g1/messages"),
                                             stored ? FakeResponse::fromRoute().withDelay(std::chrono::hours(1))
                                                    : FakeResponse::hang());
        QTemporaryDir data;
        QJsonObject keys;
        for (auto it = t.app.keychain->entries().cbegin(); it != t.app.keychain->entries().cend(); ++it) {
            keys.insert(it.key(), it.value());
        }
        const QString keysFile = QDir(data.path()).filePath(QStringLiteral("keys.json"));
        {
            QFile file(keysFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(keys).toJson());
        }

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--chat-child"), t.app.service.apiBaseUrl().toString(),
                            t.app.service.origin().toString(), data.path(), keysFile, QStringLiteral("until tomorrow")});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray said;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
            said += child.readAllStandardOutput();
            if (!stored && said.contains("sent\n")) {
                child.kill(); // SIGKILL, the moment the composer let go of the text
            }
        });
        child.start();
        QVERIFY(child.waitForStarted());
        // The parent's loop serves the child's requests meanwhile.
        if (stored) {
            QTRY_VERIFY_WITH_TIMEOUT(t.chat.posts.received == 1 || child.state() == QProcess::NotRunning, 60000);
            child.kill();
        }
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
        QVERIFY2(said.contains("sent\n"), said.constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // On disk: the message in the outbox, and no draft of it.
        const QJsonObject file =
            QJsonDocument::fromJson(readFile(QDir(data.path()).filePath(QStringLiteral("chat-local.json")))).object();
        const QString key = me + QStringLiteral(".g1");
        const QJsonArray outbox = QJsonDocument::fromJson(file[u"outbox"].toObject()[key].toString().toUtf8()).array();
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first()[u"content"].toString(), QStringLiteral("until tomorrow"));
        QCOMPARE(file[u"drafts"].toObject()[key].toString(), QString());
        QTRY_COMPARE(t.chat.posts.received, stored ? 1 : 0);

        // The next run, over the same folder.
        t.app.service.server().clearScripts();
        storeIn(t, data.path());
        Watch w(t, kGroup);
        QTRY_VERIFY(w.loaded());
        QList<MurvexMessage> shown = w.withContent(QStringLiteral("until tomorrow"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().failed, !stored);
        if (!stored) {
            await(w.controller().retry(shown.first().id));
            shown = w.withContent(QStringLiteral("until tomorrow"));
            QCOMPARE(shown.size(), 1);
            QVERIFY(!shown.first().isLocal());
        }
        QCOMPARE(onService(t, QStringLiteral("until tomorrow")), 1);
    }

    // A message deleted for everyone shows as deleted inside every reply that quotes it, also
    // when the service's copy of the reply still carries the old text, after a reload and after
    // a restart.
    void aDeletedMessageShowsDeletedInItsQuotes()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 2);
        const QDateTime at = QDateTime(QDate(2026, 1, 12), QTime(9, 0), Qt::UTC);
        t.chat.addMessage(kGroup, message(QStringLiteral("mine"), me, QStringLiteral("my secret"), at));
        QJsonObject reply = message(QStringLiteral("answer"), QStringLiteral("murvex-staff"), QStringLiteral("noted"), at.addSecs(60));
        reply.insert(QStringLiteral("replyTo"), QJsonObject{{QStringLiteral("id"), QStringLiteral("mine")},
                                                            {QStringLiteral("senderName"), QStringLiteral("Amara Okafor")},
                                                            {QStringLiteral("senderUserId"), me},
                                                            {QStringLiteral("snippet"), QStringLiteral("my secret")}});
        t.chat.addMessage(kGroup, reply);
        auto quoteOf = [](const Watch &w) { return *w.byId(QStringLiteral("answer"))->replyTo; };
        {
            Watch w(t, kGroup);
            QTRY_VERIFY(w.loaded());
            QCOMPARE(quoteText(quoteOf(w)), QStringLiteral("my secret"));
            await(w.controller().deleteMessage(QStringLiteral("mine")));
            QVERIFY(quoteOf(w).deletedAt);
            QCOMPARE(quoteText(quoteOf(w)), QString());
            QCOMPARE(quoteName(quoteOf(w)), QStringLiteral("Amara Okafor"));
            await(w.controller().reload());
            QVERIFY(quoteOf(w).deletedAt);
            QVERIFY(!quoteOf(w).snippet.value_or(QString()).contains(QLatin1String("secret")));
        }
        t.c().invalidate(courseChatControllerProvider);
        QTRY_VERIFY(!t.c().exists(courseChatControllerProvider(kGroup)));
        Watch again(t, kGroup);
        QTRY_VERIFY(again.loaded());
        QVERIFY(quoteOf(again).deletedAt);
        QCOMPARE(quoteText(quoteOf(again)), QString());
    }

    // On the page: the reply's quote goes when its message is deleted for everyone (the row is
    // not painted from what it showed before).
    void theChatPageDropsTheQuoteOfADeletedMessage()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 2);
        addCourse(t);
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
        t.chat.addMessage(kGroup, message(QStringLiteral("mine"), me, QStringLiteral("my secret"), at));
        QJsonObject reply = message(QStringLiteral("answer"), QStringLiteral("murvex-staff"), QStringLiteral("noted"), at.addSecs(60));
        reply.insert(QStringLiteral("replyToMessageId"), QStringLiteral("mine"));
        t.chat.addMessage(kGroup, reply);
        CourseChatScreen screen(t.c(), QStringLiteral("c1"));
        screen.resize(800, 600);
        screen.show();
        QTRY_VERIFY(screen.thread());
        ChatTranscriptList *transcript = screen.thread()->transcript();
        auto quoteOfAnswer = [transcript] {
            const int row = transcript->transcriptModel()->rowOfMessage(QStringLiteral("answer"));
            if (row < 0) {
                return QRectF();
            }
            return transcript->entryDelegate()->quoteRect(transcript->transcriptModel()->entryAt(row),
                                                          transcript->visualRect(transcript->transcriptModel()->index(row, 0)));
        };
        QTRY_VERIFY(!quoteOfAnswer().isNull());
        Watch w(t, kGroup);
        await(w.controller().deleteMessage(QStringLiteral("mine")));
        QTRY_VERIFY(quoteOfAnswer().isNull());
    }

    // The user's own reply keeps its quote once the service's copy replaces it, after a reload
    // and after a restart, although the service gives only the quoted id; a quote of a message
    // that is a file alone names the file.
    void ownRepliesKeepTheirQuote_data()
    {
        QTest::addColumn<bool>("fileOnly");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("a text") << false << QStringLiteral("Where do we meet?");
        QTest::newRow("a file alone") << true << QStringLiteral("week-3-notes.pdf");
    }
    void ownRepliesKeepTheirQuote()
    {
        QFETCH(bool, fileOnly);
        QFETCH(QString, quoted);
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 2);
        const QDateTime at = QDateTime(QDate(2026, 1, 12), QTime(9, 0), Qt::UTC);
        QJsonObject target = message(QStringLiteral("q1"), QStringLiteral("murvex-staff"), fileOnly ? QString() : quoted, at);
        if (fileOnly) {
            target.insert(QStringLiteral("attachments"),
                          QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("1712_5_week-3-notes.pdf")},
                                                 {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                                                 {QStringLiteral("name"), QStringLiteral("week-3-notes.pdf")}}});
        }
        t.chat.addMessage(kGroup, target);
        auto replyOf = [](const Watch &w) {
            const QList<MurvexMessage> mine = w.withContent(QStringLiteral("On my way"));
            return mine.size() == 1 ? mine.first() : MurvexMessage{};
        };
        {
            Watch w(t, kGroup);
            QTRY_VERIFY(w.loaded());
            await(w.controller().send({}, QStringLiteral("On my way"), QStringLiteral("q1")));
            QTRY_VERIFY(!replyOf(w).isLocal() && !replyOf(w).id.isEmpty());
            QVERIFY(replyOf(w).replyTo);
            QCOMPARE(quoteText(*replyOf(w).replyTo), quoted);
            QCOMPARE(quoteName(*replyOf(w).replyTo), QStringLiteral("Dr Vale"));
            await(w.controller().reload());
            QCOMPARE(quoteText(*replyOf(w).replyTo), quoted);
        }
        t.c().invalidate(courseChatControllerProvider);
        QTRY_VERIFY(!t.c().exists(courseChatControllerProvider(kGroup)));
        Watch again(t, kGroup);
        QTRY_VERIFY(again.loaded());
        QVERIFY(replyOf(again).replyTo);
        QCOMPARE(replyOf(again).replyTo->id, QStringLiteral("q1"));
        QCOMPARE(quoteText(*replyOf(again).replyTo), quoted);
    }

    // The service out of reach: the stream cannot open and the polls fail. Once it answers again,
    // the first poll that reaches it starts a connection at once instead of waiting out a minute
    // of back-off.
    void theChatIsBackOnlineWithTheFirstAnswer()
    {
        ManualClock clock;
        ChatTestApp t(&clock);
        t.groupWith(kGroup, t.signInStudent(), 3);
        Watch w(t, kGroup);
        QTRY_VERIFY(w.loaded());
        QTRY_VERIFY(w.state()->live);
        const FakeResponse down = FakeResponse::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}});
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/realtime/token"), down);
        t.app.service.server().scriptForever("GET", QStringLiteral("/api/groups/g1/messages"), down);
        t.chat.closeStreams();
        // Six failed attempts: 2 + 4 + 8 + 16 + 32 s between them; the next waits 60 s.
        QTRY_COMPARE(w.controller().failureCount(), 1);
        const int waits[] = {2, 4, 8, 16, 32};
        for (int i = 0; i < 5; ++i) {
            clock.advance(std::chrono::seconds(waits[i]));
            QTRY_COMPARE(w.controller().failureCount(), i + 2);
        }
        QTRY_VERIFY(!w.state()->live && !w.state()->reconnecting);
        // 62 s in, and the next attempt would come at 122 s; the polls (every 30 s since the first
        // attempt that never opened, at 2 s) failed at 32 s and 62 s. The service is back: the
        // poll at 92 s reaches it and the connection follows at once.
        t.app.service.server().clearScripts();
        clock.advance(std::chrono::seconds(29));
        QCoreApplication::processEvents();
        QVERIFY(!w.state()->live);
        clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(w.state()->live);
        QCOMPARE(w.controller().failureCount(), 0);
    }

    // Just after a sign-in the chat session is still being exchanged: the conversation waits for
    // it, asks nothing without a token, and knows its user (the read position and the outbox are
    // the user's own).
    void aConversationWaitsForTheSessionBeingExchanged()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        QCOMPARE(t.app.authState().status, auth::AuthStatus::authenticated);
        await(t.c().read(murvexSessionExchangerProvider)->settled());
        t.app.keychain->entries().remove(QString::fromLatin1(murvex::murvexAccessTokenKey.name));
        t.app.keychain->entries().remove(QString::fromLatin1(murvex::murvexUserIdKey.name));
        t.app.service.script("POST", QStringLiteral("/auth/murvex-session"),
                             FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(400)));
        t.app.service.server().clearRequests();
        t.c().read(murvexSessionExchangerProvider)->sessionRestored();
        Watch w(t, kGroup);
        QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 10000);
        QCOMPARE(w.state()->userId, std::optional<QString>(t.key(murvex::murvexUserIdKey.name)));
        for (const RecordedRequest &request : t.app.service.server().requests()) {
            if (!request.path.startsWith(QLatin1String("/api/")) || request.path.startsWith(QLatin1String("/api/v1"))) {
                continue;
            }
            // The live stream carries its own short-lived token in its address.
            const QString credential = request.path.endsWith(QLatin1String("/events")) ? request.queryValue(QStringLiteral("token"))
                                                                                        : request.bearerToken();
            QVERIFY2(!credential.isEmpty(), qPrintable(request.path));
        }
        QCOMPARE(t.app.service.count("POST", QStringLiteral("/auth/murvex-session")), 1);
    }

    // Without a readable chat user id (a keychain that fails or times out) the conversation does
    // not open on a bucket every account shares: it fails with Retry; what is typed meanwhile
    // stays in the composer and becomes the user's draft once the id is known.
    void withoutAChatUserIdNothingIsMixed()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(kGroup, me, 3);
        addCourse(t);
        const QString idKey = QString::fromLatin1(murvex::murvexUserIdKey.name);
        t.app.keychain->failAlways(MemoryKeychainBackend::Operation::read, idKey);
        CourseChatScreen screen(t.c(), QStringLiteral("c1"));
        screen.resize(800, 600);
        screen.show();
        QTRY_VERIFY(screen.thread());
        Watch w(t, kGroup);
        QTRY_VERIFY_WITH_TIMEOUT(w.value().hasError(), 15000);
        QVERIFY(!w.loaded());
        CourseChatComposer *composer = screen.thread()->composer();
        QTest::keyClicks(composer->field(), QStringLiteral("half a thought"));
        auto store = t.c().read(chatLocalStoreProvider);
        QVERIFY(!store->read(QStringLiteral("drafts"), QStringLiteral(".g1")));
        QVERIFY(!store->read(QStringLiteral("read"), QStringLiteral(".g1")));
        QVERIFY(!store->read(QStringLiteral("outbox"), QStringLiteral(".g1")));

        // The keychain answers again; Retry opens the conversation and the text is the draft.
        t.app.keychain->clearFaults();
        t.c().invalidate(courseChatControllerProvider(kGroup));
        QTRY_VERIFY(w.loaded());
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("half a thought"));
        QTRY_COMPARE(store->readDraft(me, kGroup), std::optional<QString>(QStringLiteral("half a thought")));
    }
};

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--chat-child") == 0) {
        return runChild(argc, argv);
    }
    QApplication app(argc, argv);
    TestChatOutbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chat_outbox.moc"
