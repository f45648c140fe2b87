// The pending store: the file's form and load rules, ordered saves, and whole files after a crash
// mid-write (a child process killed while it saves in a loop).

#include "core/storage/local_file_notices.h"
#include "features/pdf_annotations/data/pdf_annotations_repository_impl.h"
#include "features/pdf_annotations/data/pending_annotation_store.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <iostream>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf_annotations;
using namespace vardek::test;

namespace {

// Builds a record whose user, time, position and page size are fixed, so two notes differ only by
// id, text and pending flag, and their JSON text can be compared byte for byte.
PdfAnnotationRecord pendingNote(const QString &id, const QString &text, bool pending = true)
{
    PdfAnnotationRecord record;
    record.id = id;
    record.userId = QStringLiteral("user-1");
    record.type = PdfAnnotationType::note;
    record.setData(PdfNotePayload{text, QPointF(10, 20), 612.0, 792.0}.toJson());
    record.updatedAt = *UtcInstant::parseIso8601(u"2026-01-15T09:00:00Z");
    record.pending = pending;
    return record;
}

// A file that cannot be opened and an empty file both give an empty array, so a test that must
// tell them apart also checks that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content of the file. The QFile closes as the function returns, so the bytes
// are there for the store to read.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("could not write %s", qPrintable(path));
    }
}

// The child: saves ever longer lists for one lesson, reporting each finished write, until killed.
QCoro::Task<> saveForever(PendingAnnotationStore *store)
{
    QList<PdfAnnotationRecord> records;
    // The list is never cleared: it holds 50 records after round 1, 100 after round 2 and 150
    // after round 3. The size divided by 50 is therefore the round that wrote it, which the parent
    // test relies on.
    for (int round = 1;; ++round) {
        for (int i = 0; i < 50; ++i) {
            // The 400-character text makes each write large, which gives the kill a better chance
            // of landing in the middle of one.
            records.append(pendingNote(QStringLiteral("local-%1-%2").arg(round).arg(i),
                                       QString(400, QChar(u'a' + round % 26))));
        }
        // The report below must come after this await, because the parent takes a printed count as
        // a write that has finished.
        co_await store->save(QStringLiteral("lesson-1"), records);
        // std::endl flushes the pipe, so the parent sees the count at once and not when a buffer
        // fills.
        std::cout << "saved " << records.size() << std::endl;
    }
}

int runSaveLoop(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    PendingAnnotationStore store([dir] { return dir; });
    // The coroutine runs up to its first suspension here and goes on from the event loop. The
    // store is declared in this function so that it outlives exec(), and the returned task is not
    // needed.
    saveForever(&store);
    return app.exec();
}

} // namespace

// The tests drive the store through read and save, then compare the bytes on disk. A store gets
// its folder from a function, and each test that touches the disk gives it a temporary folder of
// its own. The notices are shared by the whole process, so a test that checks them resets them
// first.
class PendingAnnotationStoreTest : public QObject {
    Q_OBJECT

private slots:
    void aFirstReadWithoutAFileFindsNothingAndWritesNothing()
    {
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        QVERIFY(await(store.read(QStringLiteral("lesson-1"))).isEmpty());
        // Waits for any write still under way; without it the check below could pass merely
        // because a write had not landed yet.
        await(store.whenWritten());
        QVERIFY(!QFile::exists(store.filePath()));
        QCOMPARE(store.filePath(), dir.filePath(QStringLiteral("pending-annotations.json")));
    }

    // A file that is there but does not read (torn by a crash) is kept beside it, whole, before
    // the next save writes over it, and the user is told.
    void unreadableFilesAreKeptAsideAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("an array") << QByteArray("[{\"id\":\"x\"}]");
        QTest::newRow("torn") << QByteArray("{\"lesson-1\":[{\"id\":");
        // A file with no bytes counts as unreadable and is kept aside, unlike a missing file,
        // which is simply a first run.
        QTest::newRow("empty") << QByteArray();
    }

    void unreadableFilesAreKeptAsideAndReplaced()
    {
        QFETCH(QByteArray, text);
        LocalFileNotices::instance().resetForTests();
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        write(store.filePath(), text);
        QVERIFY(await(store.read(QStringLiteral("lesson-1"))).isEmpty());
        const auto note = pendingNote(QStringLiteral("local-1-1"), QStringLiteral("hi"));
        await(store.save(QStringLiteral("lesson-1"), {note}));
        // The form is compact JSON: one object, with a key per lesson and a list of records under
        // it.
        QCOMPARE(readAll(store.filePath()), "{\"lesson-1\":[" + note.toJsonText() + "]}");
        QVERIFY(QFile::exists(store.filePath() + QStringLiteral(".bad")));
        // The copy must match the original bytes exactly, even when they are not valid JSON.
        QCOMPARE(readAll(store.filePath() + QStringLiteral(".bad")), text);
        // Exactly one notice is expected, although the file was both read and saved over.
        QVERIFY(LocalFileNotices::instance().takeUnannounced() == QList<LocalFileProblem>{LocalFileProblem::unreadable});
    }

    // A save that cannot be written keeps the records in memory and tells the user once; a save
    // that can writes them all.
    void aFailedWriteIsToldAndTheNextSaveWritesEverything()
    {
        LocalFileNotices::instance().resetForTests();
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        QVERIFY(await(store.read(QStringLiteral("lesson-1"))).isEmpty());
        // A folder where the file should be makes the write fail.
        QVERIFY(QDir().mkpath(store.filePath()));
        const auto first = pendingNote(QStringLiteral("local-1-1"), QStringLiteral("first"));
        await(store.save(QStringLiteral("lesson-1"), {first}));
        // The second failing save is there to show that the same problem is not announced twice.
        await(store.save(QStringLiteral("lesson-1"), {first}));
        QVERIFY(LocalFileNotices::instance().takeUnannounced() == QList<LocalFileProblem>{LocalFileProblem::unwritable});
        // The path is still a folder, so this record can only come from memory.
        QCOMPARE(await(store.read(QStringLiteral("lesson-1"))).size(), 1);
        QVERIFY(QDir(store.filePath()).removeRecursively());
        const auto second = pendingNote(QStringLiteral("local-1-2"), QStringLiteral("second"));
        // Saves a different lesson on purpose: each write holds the whole map, so the lesson-1
        // record that failed to reach the disk earlier is written along with it.
        await(store.save(QStringLiteral("lesson-2"), {second}));
        const QJsonObject file = QJsonDocument::fromJson(readAll(store.filePath())).object();
        QCOMPARE(file.keys(), (QStringList{QStringLiteral("lesson-1"), QStringLiteral("lesson-2")}));
    }

    void readKeepsPendingRecordsThatRead()
    {
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        const auto kept = pendingNote(QStringLiteral("local-1-1"), QStringLiteral("kept"));
        const auto confirmed = pendingNote(QStringLiteral("a-1"), QStringLiteral("confirmed"), false);
        // The list mixes one pending note with a confirmed one, a bare string and an object whose
        // id is a number. Only the pending note is returned, and the bad entries do not spoil it.
        // The second lesson is not a list and reads as empty.
        write(store.filePath(), "{\"lesson-1\":[" + kept.toJsonText() + "," + confirmed.toJsonText()
                                    + ",\"text\",{\"id\":5}],\"lesson-2\":\"not a list\"}");
        const auto records = await(store.read(QStringLiteral("lesson-1")));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().id, QStringLiteral("local-1-1"));
        QVERIFY(await(store.read(QStringLiteral("lesson-2"))).isEmpty());
    }

    void lessonsLiveSideBySideAndEmptyListsRemoveTheirKey()
    {
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        const auto a = pendingNote(QStringLiteral("local-1-1"), QStringLiteral("a"));
        const auto b = pendingNote(QStringLiteral("local-2-1"), QStringLiteral("b"));
        await(store.save(QStringLiteral("lesson-b"), {b}));
        // Lesson-a is saved last yet comes first in the file, because the keys are written in
        // sorted order and not in order of saving.
        await(store.save(QStringLiteral("lesson-a"), {a}));
        QCOMPARE(readAll(store.filePath()),
                 "{\"lesson-a\":[" + a.toJsonText() + "],\"lesson-b\":[" + b.toJsonText() + "]}");

        await(store.save(QStringLiteral("lesson-a"), {}));
        QCOMPARE(readAll(store.filePath()), "{\"lesson-b\":[" + b.toJsonText() + "]}");
        await(store.save(QStringLiteral("lesson-b"), {}));
        // Removing the last lesson leaves an empty object; the file itself stays.
        QCOMPARE(readAll(store.filePath()), QByteArray("{}"));

        // A second store (the next run) reads what the first left.
        await(store.save(QStringLiteral("lesson-b"), {b}));
        // A new store has nothing in memory, so what it returns must come from the file.
        PendingAnnotationStore nextRun([&dir] { return dir.path(); });
        QCOMPARE(await(nextRun.read(QStringLiteral("lesson-b"))).first().toJsonText(), b.toJsonText());
    }

    void savesStartedTogetherLeaveTheNewestMap()
    {
        QTemporaryDir dir;
        PendingAnnotationStore store([&dir] { return dir.path(); });
        QList<SharedFuture<void>> saves;
        QList<PdfAnnotationRecord> records;
        for (int i = 0; i < 30; ++i) {
            records.append(pendingNote(QStringLiteral("local-%1-1").arg(i), QStringLiteral("n")));
            // The saves are started without waiting, so they overlap, each with a list one record
            // longer than the one before.
            saves.append(share(store.save(QStringLiteral("lesson-1"), records)));
        }
        for (const auto &save : saves) {
            awaitFuture(save);
        }
        const QJsonObject file = QJsonDocument::fromJson(readAll(store.filePath())).object();
        // An older list landing last would leave fewer than 30 records.
        QCOMPARE(file.value(u"lesson-1").toArray().size(), 30);
    }

    void withoutADirectoryTheStoreKeepsToMemory()
    {
        // An empty folder path means there is nowhere to write: saves still complete, and reads
        // are answered from memory.
        PendingAnnotationStore store([] { return QString(); });
        const auto note = pendingNote(QStringLiteral("local-1-1"), QStringLiteral("a"));
        await(store.save(QStringLiteral("lesson-1"), {note}));
        QCOMPARE(await(store.read(QStringLiteral("lesson-1"))).size(), 1);
        QVERIFY(store.filePath().isEmpty());
    }

    void aMissingDirectoryIsCreated()
    {
        QTemporaryDir dir;
        // Neither "a" nor "a/b" exists yet, so the save has to create both levels.
        const QString nested = dir.filePath(QStringLiteral("a/b"));
        PendingAnnotationStore store([nested] { return nested; });
        await(store.save(QStringLiteral("lesson-1"), {pendingNote(QStringLiteral("local-1-1"), QStringLiteral("a"))}));
        QVERIFY(QFile::exists(QDir(nested).filePath(QStringLiteral("pending-annotations.json"))));
    }

    void aKillMidWriteLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("pending-annotations.json"));
        int lastReported = 0;
        for (int attempt = 0; attempt < 4; ++attempt) {
            QProcess child;
            // The child is this same program; main sees the argument and runs the save loop
            // instead of the tests.
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({QStringLiteral("--save-loop"), dir.path()});
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start();
            QVERIFY(child.waitForStarted());
            // Let it finish a few writes (more on each attempt), then kill it mid-loop.
            const int writes = 2 + attempt * 3;
            int seen = 0;
            QDeadlineTimer deadline(30s);
            while (seen < writes && !deadline.hasExpired()) {
                child.waitForReadyRead(100);
                while (child.canReadLine()) {
                    const QByteArray lineText = child.readLine().trimmed();
                    if (lineText.startsWith("saved ")) {
                        ++seen;
                        lastReported = lineText.mid(6).toInt();
                    }
                }
            }
            QCOMPARE(seen, writes);
            child.kill(); // SIGKILL
            // The child must be gone before the file is read, or it could still be writing to it.
            QVERIFY(child.waitForFinished());

            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(readAll(path), &error);
            // A half-written file would fail to parse here.
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonArray records = document.object().value(u"lesson-1").toArray();
            // The last reported write or a later one, whole: every record of its rounds, in order.
            const qsizetype count = records.size();
            // The file may be ahead of the last report, since a write can finish before its line
            // is read: after "saved 100" it may hold 100, 150 or more records, but never 120.
            QVERIFY2(count >= lastReported && count % 50 == 0,
                     qPrintable(QStringLiteral("%1 records, last reported %2").arg(count).arg(lastReported)));
            for (const QJsonValue &record : records) {
                PdfAnnotationRecord::fromJson(record.toObject());
            }
            // Rounds count from 1 and records within a round from 0, so a file of 150 records must
            // end with local-3-49.
            QCOMPARE(records.last().toObject().value(u"id").toString(), QStringLiteral("local-%1-49").arg(count / 50));
            // No temporary file is left where the store would read it.
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files),
                     QStringList{QStringLiteral("pending-annotations.json")});
        }
    }

    void repositoryPathsHoldEachIdAsOneSegment()
    {
        // A slash, a blank or a question mark inside an id is percent-encoded, so it cannot add a
        // path segment or start a query.
        QCOMPARE(PdfAnnotationsRepositoryImpl::basePath(QStringLiteral("c/1"), QStringLiteral("l 2?")),
                 QStringLiteral("/courses/c%2F1/lessons/l%202%3F/annotations"));
    }
};

// A hand-written main is needed because the program plays two parts. The child's case is checked
// before the application object is built, since runSaveLoop creates its own and a process may have
// only one. Other arguments go on to Qt Test as usual.
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--save-loop") == 0) {
        return runSaveLoop(argc, argv);
    }
    QCoreApplication app(argc, argv);
    PendingAnnotationStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pending_annotation_store.moc"
