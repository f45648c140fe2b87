// The chat's local file and voice folder: one write for a burst of changes, damaged and oversized
// files, a failed write tried again, the flush at the end, accounts kept apart, and deletion only
// inside the voice folder.

#include "core/storage/secure_storage.h"
#include "features/murvex/data/chat_local_store.h"
#include "support/await.h"
#include "support/memory_keychain.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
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
        for (int i = 0; i < 10; ++i) {
            store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("draft %1").arg(i));
            f.clock.advance(std::chrono::milliseconds(100));
            f.settle();
        }
        QCOMPARE(store->writes(), 0);
        f.clock.advance(std::chrono::milliseconds(200));
        f.settle();
        QCOMPARE(store->writes(), 1);
        QCOMPARE(f.read()[u"drafts"].toObject()[u"u1.g1"].toString(), QStringLiteral("draft 9"));
        // The same value again schedules nothing.
        store->saveDraft(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("draft 9"));
        QVERIFY(!store->isDirty());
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
        auto store = f.store();
        QVERIFY(!store->readDraft(QStringLiteral("u1"), QStringLiteral("g1")));
        store->saveLastRead(QStringLiteral("u1"), QStringLiteral("g1"), QStringLiteral("m9"));
        QVERIFY(store->flush());
        QCOMPARE(f.read()[u"read"].toObject()[u"u1.g1"].toString(), QStringLiteral("m9"));
        // What could not be read is kept aside, not lost.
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
