// The draft files' machinery with a store of text entries: a file that is there but does not read
// is kept beside it as "<name>.bad" (what it held is never lost to the next write), and a file
// that cannot be read or written is told to the user once per run and kind.

#include "core/storage/draft_file_store.h"
#include "core/storage/local_file_notices.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// One member per key, the text as its value.
class TextStore final : public DraftFileStore {
public:
    TextStore(DirectoryFinder directory, Clock *clock)
        : DraftFileStore(Options{QStringLiteral("notes.json"), std::move(directory), clock, 1024, false})
    {
    }
    ~TextStore() override { dispose(); }

    QCoro::Task<QJsonObject> read()
    {
        const auto self = std::static_pointer_cast<TextStore>(shared_from_this());
        co_await self->ensureLoaded();
        co_return self->memory_;
    }
    void put(const QString &key, const QString &text)
    {
        noteTouched(key);
        memory_.insert(key, text);
        scheduleFlush();
    }

protected:
    void mergeLoaded(const FileContent &content) override
    {
        for (auto it = content.object.begin(); it != content.object.end(); ++it) {
            if (!isTouched(it.key()) && !memory_.contains(it.key())) {
                memory_.insert(it.key(), it.value());
            }
        }
    }
    QByteArray serialize() const override { return QJsonDocument(memory_).toJson(QJsonDocument::Compact); }

private:
    QJsonObject memory_;
};

// The problems told since the last call, as numbers.
QList<int> told()
{
    QList<int> kinds;
    for (const LocalFileProblem problem : LocalFileNotices::instance().takeUnannounced()) {
        kinds << int(problem);
    }
    return kinds;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class DraftFileStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString directory_;
    ManualClock clock_;

    std::shared_ptr<TextStore> makeStore()
    {
        return std::make_shared<TextStore>([this] { return directory_; }, &clock_);
    }
    QString path() const { return QDir(dir_.path()).filePath(QStringLiteral("notes.json")); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        directory_ = dir_.path();
        QFile::remove(path());
        QFile::remove(path() + ".bad");
        LocalFileNotices::instance().resetForTests();
    }

    // A torn or foreign file reads as nothing: it is kept aside whole before the store writes its
    // memory over it, and the user is told once, however many such files there are.
    void aFileThatDoesNotReadIsKeptAsideAndToldOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short by a crash") << QByteArray("{\"a\":\"first half of a long tex");
        QTest::newRow("not JSON") << QByteArray("\x01\x02 not json {{{");
        QTest::newRow("an array") << QByteArray("[\"a\"]");
        QTest::newRow("larger than the store reads") << (QByteArray("{\"a\":\"") + QByteArray(2048, 'x') + "\"}");
    }
    void aFileThatDoesNotReadIsKeptAsideAndToldOnce()
    {
        QFETCH(QByteArray, content);
        writeTo(path(), content);
        auto store = makeStore();
        QVERIFY(await(store->read()).isEmpty());
        QCOMPARE(contentOf(path() + ".bad"), content);
        QCOMPARE(told(), QList<int>{int(LocalFileProblem::unreadable)});

        store->put(QStringLiteral("b"), QStringLiteral("new"));
        await(store->flush());
        QCOMPARE(QJsonDocument::fromJson(contentOf(path())).object().keys(), QStringList{"b"});
        // The copy is still the torn file, not what was written over it.
        QCOMPARE(contentOf(path() + ".bad"), content);

        // Another torn file in the same run is kept aside too, and told no more.
        writeTo(path(), content);
        auto next = makeStore();
        await(next->read());
        QVERIFY(told().isEmpty());
    }

    // A file that reads, or none at all, is no problem to tell of.
    void aGoodOrMissingFileIsNoProblem()
    {
        auto missing = makeStore();
        QVERIFY(await(missing->read()).isEmpty());
        writeTo(path(), "{\"a\":\"kept\"}");
        auto good = makeStore();
        QCOMPARE(await(good->read()).value(u"a").toString(), QStringLiteral("kept"));
        QVERIFY(!QFile::exists(path() + ".bad"));
        QVERIFY(told().isEmpty());
    }

    // A write that fails is told once, however often it fails; the store stays dirty and writes
    // when it can again.
    void aFailedWriteIsToldOnce()
    {
        QFile blocker(QDir(dir_.path()).filePath(QStringLiteral("not-a-directory")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        directory_ = blocker.fileName() + "/inside";
        auto store = makeStore();
        store->put(QStringLiteral("a"), QStringLiteral("kept in memory"));
        await(store->flush());
        store->put(QStringLiteral("b"), QStringLiteral("also"));
        await(store->flush());
        QVERIFY(store->isDirty());
        QCOMPARE(told(), QList<int>{int(LocalFileProblem::unwritable)});

        directory_ = dir_.path();
        await(store->flush());
        QVERIFY(!store->isDirty());
        QCOMPARE(QJsonDocument::fromJson(contentOf(path())).object().keys(), (QStringList{"a", "b"}));
        QVERIFY(told().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DraftFileStoreTest)
#include "tst_draft_file_store.moc"
