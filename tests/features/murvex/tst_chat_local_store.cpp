// The chat's local file and voice folder: one write for a burst of changes, damaged and oversized
// files, a failed write tried again, the flush at the end, accounts kept apart, and deletion only
// inside the voice folder.

#include "core/storage/local_file_notices.h"
#include "core/storage/secure_storage.h"
#include "features/murvex/data/chat_local_store.h"
#include "support/await.h"
#include "support/memory_keychain.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

struct Fixture {
    QTemporaryDir dir;
    ManualClock clock;
    QString directory = dir.path();

    std::unique_ptr<ChatLocalStore> store()
    {
        ChatLocalStore::Options options;
        options.directory = [this] { return directory; };
        options.clock = &clock;
        return std::make_unique<ChatLocalStore>(options);
    }
    QString file() const { return QDir(dir.path()).filePath(QStringLiteral("chat-local.json")); }
    QJsonObject read() const
    {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
};

} // namespace

class TestChatLocalStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBurstOfChangesIsOneWrite()
    {
        Fixture f;
        auto store = f.store();
        for (int i = 0; i < 5; ++i) {
            store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("draft %1").arg(i));
            f.clock.advance(std::chrono::milliseconds(100));
            f.settle();
        }
        QCOMPARE(store->writes(), 0);
        // 300 ms after the last change.
        f.clock.advance(std::chrono::milliseconds(200));
        f.settle();
        QCOMPARE(store->writes(), 1);
        QCOMPARE(f.read()[u"drafts"].toObject()[u"u1.g1"].toString(), QStringLiteral("draft 4"));
        // The same value again schedules nothing.
        store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("draft 4"));
        QVERIFY(!store->isDirty());
    }

    // Typing that never pauses for 300 ms still reaches the file once a second: a crash loses at
    // most the last second.
    void steadyTypingIsWrittenEverySecond()
    {
        Fixture f;
        auto store = f.store();
        QString text;
        for (int i = 1; i <= 35; ++i) {
            text += QLatin1Char('a');
            store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), text);
            f.clock.advance(std::chrono::milliseconds(100));
            f.settle();
            // What the file holds is never more than a second behind.
            if (i >= 10) {
                QVERIFY2(f.read()[u"drafts"].toObject()[u"u1.g1"].toString().size() >= i - 10, qPrintable(QString::number(i)));
            }
        }
        QCOMPARE(store->writes(), 3);
    }

    // Section and member order as the file has them, also when a member's name is repeated in
    // several sections or is the name of a section.
    void theFileKeepsItsOrder()
    {
        Fixture f;
        const QByteArray content =
            "{\"reactions\":{\"drafts\":\"r1\",\"u1.g2\":\"r2\"},\"read\":{\"u1.g2\":\"m2\",\"u1.g1\":\"m1\"},"
            "\"drafts\":{\"u1.g1\":\"hi \\\"you\\\"\",\"u1.g2\":\"there\"},\"emoji\":{\"recent\":\"[]\"}}";
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        auto store = f.store();
        QCOMPARE(store->readDraft(QStringLiteral("u1"), QStringLiteral("g1")), QStringLiteral("hi \"you\""));
        store->saveLastRead(QStringLiteral("u1"), QStringLiteral("g3"), QStringLiteral("m3"));
        QVERIFY(store->flush());
        QFile file(f.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("{\"reactions\":{\"drafts\":\"r1\",\"u1.g2\":\"r2\"},\"read\":{\"u1.g2\":\"m2\",\"u1.g1\":\"m1\",\"u1.g3\":\"m3\"},"
                            "\"drafts\":{\"u1.g1\":\"hi \\\"you\\\"\",\"u1.g2\":\"there\"},\"emoji\":{\"recent\":\"[]\"}}"));
    }

    // Without the chat user id no per-user state is read or written: two accounts would share
    // the bucket of the empty id.
    void withoutAUserIdNothingIsKept_data()
    {
        QTest::addColumn<QString>("userId"); // "-" for none
        QTest::newRow("no id") << QStringLiteral("-");
        QTest::newRow("empty id") << QString();
    }
    void withoutAUserIdNothingIsKept()
    {
        QFETCH(QString, userId);
        const std::optional<QString> user = userId == QLatin1String("-") ? std::nullopt : std::optional(userId);
        Fixture f;
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // What an earlier run left under the empty id.
            file.write("{\"drafts\":{\".g1\":\"someone's draft\"},\"read\":{\".g1\":\"m9\"},\"outbox\":{\".g1\":\"[]\"}}");
        }
        auto store = f.store();
        QVERIFY(!store->readDraft(user, QStringLiteral("g1")));
        QVERIFY(!store->readLastRead(user, QStringLiteral("g1")));
        QVERIFY(!store->readOutbox(user, QStringLiteral("g1")));
        store->saveDraft(user, QStringLiteral("g2"), QStringLiteral("mine"));
        store->saveLastRead(user, QStringLiteral("g2"), QStringLiteral("m1"));
        store->saveOutbox(user, QStringLiteral("g2"), QStringLiteral("[]"));
        QVERIFY(!store->isDirty());
        QVERIFY(store->flush());
        QVERIFY(!f.read()[u"drafts"].toObject().contains(u".g2"));
    }

    void damagedFilesReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("garbage") << QByteArray("{not json");
        QTest::newRow("50 MB") << QByteArray(50 * 1024 * 1024, ' ');
    }
    void damagedFilesReadAsEmpty()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        LocalFileNotices::instance().resetForTests();
        auto store = f.store();
        QVERIFY(!store->readDraft(QStringLiteral("u1"), QStringLiteral("g1")));
        // What could not be read is kept aside at once, not lost, and the user is told.
        QCOMPARE(QFileInfo(f.file() + QStringLiteral(".bad")).size(), qint64(content.size()));
        QVERIFY(LocalFileNotices::instance().takeUnannounced() == QList<LocalFileProblem>{LocalFileProblem::unreadable});
        store->saveLastRead(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("m9"));
        QVERIFY(store->flush());
        QCOMPARE(f.read()[u"read"].toObject()[u"u1.g1"].toString(), QStringLiteral("m9"));
        QCOMPARE(QFileInfo(f.file() + QStringLiteral(".bad")).size(), qint64(content.size()));
    }

    void aFailedWriteIsTriedAgain()
    {
        Fixture f;
        const QString blocked = QDir(f.dir.path()).filePath(QStringLiteral("sub"));
        f.directory = blocked;
        QVERIFY(QDir().mkpath(blocked));
        auto store = f.store();
        store->savePushToken(QStringLiteral("t"));
        // A folder where the file should be makes the write fail.
        QVERIFY(QDir().mkpath(QDir(blocked).filePath(QStringLiteral("chat-local.json"))));
        QVERIFY(!store->flush());
        QVERIFY(store->isDirty());
        QVERIFY(QDir(QDir(blocked).filePath(QStringLiteral("chat-local.json"))).removeRecursively());
        f.clock.advance(std::chrono::seconds(5));
        f.settle();
        QVERIFY(!store->isDirty());
        QFile file(QDir(blocked).filePath(QStringLiteral("chat-local.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"fcm\":\"t\""));
    }

    // A folder that stays unwritable: the writer waits twice as long after each failure, up to
    // five minutes, and says so once, not at every try; changes meanwhile do not hurry it.
    void anUnwritableFolderIsTriedLessOftenAndToldOnce()
    {
        static int warnings = 0;
        warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("could not write the chat's local file"))) {
                ++warnings;
            }
        });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        LocalFileNotices::instance().resetForTests();
        Fixture f;
        const QString blocked = QDir(f.dir.path()).filePath(QStringLiteral("sub"));
        f.directory = blocked;
        auto store = f.store();
        QVERIFY(!store->readPushToken());
        // A folder where the file should be makes every write fail.
        QVERIFY(QDir().mkpath(QDir(blocked).filePath(QStringLiteral("chat-local.json"))));
        store->savePushToken(QStringLiteral("t"));
        f.clock.advance(std::chrono::milliseconds(300));
        f.settle();
        QCOMPARE(store->failedWrites(), 1);
        const int expected[] = {5, 10, 20, 40, 80, 160, 300, 300};
        for (int i = 0; i < 8; ++i) {
            // A change during the wait is kept in memory and does not bring the next try forward.
            store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("draft %1").arg(i));
            f.clock.advance(std::chrono::seconds(expected[i]) - std::chrono::milliseconds(1));
            f.settle();
            QCOMPARE(store->failedWrites(), i + 1);
            f.clock.advance(std::chrono::milliseconds(1));
            f.settle();
            QCOMPARE(store->failedWrites(), i + 2);
        }
        QCOMPARE(warnings, 1);
        // The user is told once too.
        QVERIFY(LocalFileNotices::instance().takeUnannounced() == QList<LocalFileProblem>{LocalFileProblem::unwritable});
        // Writable again: the next try writes everything, and a later failure is told again.
        QVERIFY(QDir(QDir(blocked).filePath(QStringLiteral("chat-local.json"))).removeRecursively());
        f.clock.advance(std::chrono::seconds(300));
        f.settle();
        QCOMPARE(store->failedWrites(), 0);
        QVERIFY(!store->isDirty());
        QCOMPARE(f.directory, blocked);
        QFile file(QDir(blocked).filePath(QStringLiteral("chat-local.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("draft 7"));
    }

    void theEndOfTheRunWritesWhatIsPending()
    {
        Fixture f;
        {
            auto store = f.store();
            store->saveRecentEmoji({QStringLiteral("a"), QStringLiteral("b")});
        }
        auto again = f.store();
        QCOMPARE(again->readRecentEmoji(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void accountsAreKeptApart()
    {
        Fixture f;
        auto store = f.store();
        store->saveOutbox(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("[1]"));
        store->saveLastRead(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("m1"));
        QVERIFY(!store->readOutbox(QStringLiteral("u2"), QStringLiteral("g1")));
        QVERIFY(!store->readLastRead(QStringLiteral("u2"), QStringLiteral("g1")));
        QCOMPARE(store->readOutbox(QStringLiteral("u1"), QStringLiteral("g1")), QStringLiteral("[1]"));
        store->savePushToken(std::nullopt);
        QCOMPARE(store->readPushToken(), QString(""));
        QVERIFY(!store->hidesWereMigrated(QStringLiteral("u1")));
        store->markHidesMigrated(QStringLiteral("u1"));
        QVERIFY(store->hidesWereMigrated(QStringLiteral("u1")));
    }

    void theReactionCacheComesOnceFromTheKeychain()
    {
        Fixture f;
        std::shared_ptr<ChatLocalStore> store = f.store();
        auto keychain = std::make_shared<MemoryKeychainBackend>();
        keychain->entries().insert(QStringLiteral("chat.reactions.u1.g1"), QStringLiteral("{\"reactions\":{}}"));
        auto storage = std::make_shared<SecureStorage>(keychain);
        QCOMPARE(await(readChatReactionCache(store, storage, QStringLiteral("u1.g1"))), QStringLiteral("{\"reactions\":{}}"));
        QCOMPARE(store->readReactions(QStringLiteral("u1.g1")), QStringLiteral("{\"reactions\":{}}"));
        keychain->entries().clear();
        QVERIFY(await(readChatReactionCache(store, storage, QStringLiteral("u1.g1"))));
        QVERIFY(!await(readChatReactionCache(store, storage, QStringLiteral("u2.g1"))));
    }

    void voiceNotesAreDeletedOnlyInsideTheirFolder()
    {
        Fixture f;
        auto store = f.store();
        const QString path = store->saveVoice("abc", QStringLiteral("m4a"), QStringLiteral("g/1 x"), QStringLiteral("local-1"));
        QVERIFY(path.contains(QLatin1String("chat_voice/g_1_x/local-1.m4a")));
        QVERIFY(QFile::exists(path));

        QTemporaryDir outside;
        const QString victim = QDir(outside.path()).filePath(QStringLiteral("keep.txt"));
        QFile(victim).open(QIODevice::WriteOnly);
        store->deleteVoice(victim);
        QVERIFY(QFile::exists(victim));
        // A path that climbs out of the folder is refused too.
        store->deleteVoice(store->voiceRoot() + QStringLiteral("/../../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/keep.txt"));
        QVERIFY(QFile::exists(victim));
        // Another letter case is another folder.
        store->deleteVoice(path.toUpper());
        QVERIFY(QFile::exists(path));
        store->deleteVoice(path);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestChatLocalStore)
#include "tst_chat_local_store.moc"
