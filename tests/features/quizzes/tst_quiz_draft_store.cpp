// The quiz draft file on a manual clock: the 200 ms debounce, memory winning over the file, a
// flush that waits for the load, failed writes, files that hold no drafts, and the order of
// attempts and answers.

#include "features/quizzes/application/quiz_draft_store.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::quizzes;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// The store gets its directory through a callback that reads the directory member again, so a test
// can point it elsewhere, or at nothing, after construction. That callback captures this, so a
// fixture has to stay where it was built. The clock is declared before the store and therefore
// outlives the fixture's own reference to it.
struct Fixture {
    Fixture()
    {
        directory = dir.path();
        store = std::make_shared<QuizDraftStore>([this] { return directory; }, &clock, false);
    }

    QString filePath() const { return QDir(dir.path()).filePath(QStringLiteral("quiz-drafts.json")); }
    bool fileExists() const { return QFile::exists(filePath()); }
    // A file that can't be opened gives empty bytes, and fileObject() then gives an empty object.
    // A missing file and one without attempts look alike here, so use fileExists() where the
    // difference matters.
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject fileObject() const { return QJsonDocument::fromJson(fileBytes()).object(); }
    // The file is closed by its destructor on return, so the bytes are on disk before the store
    // first looks. A failed QVERIFY normally leaves just this helper: the test is marked as failed
    // but runs on.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QString directory;
    ManualClock clock;
    std::shared_ptr<QuizDraftStore> store;
};

QuizAnswerMap text(const QString &questionId, const QString &answer)
{
    return QuizAnswerMap{{questionId, TextAnswerInput{answer}}};
}

} // namespace

class QuizDraftStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threeStagesFiftyMillisecondsApartMakeOneWrite()
    {
        Fixture f;
        f.store->stage("a1", text("q1", "one"));
        f.clock.advance(50ms);
        f.store->stage("a1", text("q1", "two"));
        f.clock.advance(50ms);
        f.store->stage("a1", text("q1", "three"));
        // The stages fall at 0, 50 and 100 ms, so this brings the clock to 299 ms. A delay counted
        // from the first stage would have written at 200 ms; the missing file shows that each
        // stage restarts it, and the last millisecond reaches 100 + 200.
        f.clock.advance(199ms);
        // The manual clock doesn't run the event loop. These real 50 ms let any write already
        // under way finish, so that the missing file means no write was started.
        test::processEventsFor(50ms);
        QVERIFY(!f.fileExists());
        f.clock.advance(1ms);
        QTRY_COMPARE(f.store->writeCount(), 1);
        QCOMPARE(f.fileObject(), (QJsonObject{{"a1", QJsonObject{{"q1", QJsonObject{{"answerText", "three"}}}}}}));
        f.clock.advance(1000ms);
        test::processEventsFor(50ms);
        QCOMPARE(f.store->writeCount(), 1);
        QVERIFY(!f.store->isDirty());
    }

    // An attempt staged before the file was loaded keeps its drafts; the file's older copy of it
    // is ignored, its other attempts load.
    void memoryWinsAtLoad()
    {
        Fixture f;
        f.writeFile(R"({"a1":{"q1":{"answerText":"old"}},"a2":{"q9":{"answerText":"kept"}}})");
        f.store->stage("a1", text("q1", "new"));
        QCOMPARE(await(f.store->read("a1")), text("q1", "new"));
        QCOMPARE(await(f.store->read("a2")), text("q9", "kept"));
        // Nothing is staged after the reads, so this flush writes the merged map: "new" from
        // memory for a1 and the loaded a2.
        await(f.store->flush());
        QCOMPARE(f.store->attemptIds(), QStringList({"a1", "a2"}));
        QCOMPARE(f.fileObject()["a1"].toObject()["q1"].toObject()["answerText"].toString(), "new");
    }

    // A flush before anything was read still keeps the other attempts of the file.
    void flushWaitsForTheLoad()
    {
        Fixture f;
        f.writeFile(R"({"other":{"q1":{"selectedOptionIds":["x"]}}})");
        f.store->stage("a1", text("q1", "mine"));
        await(f.store->flush());
        // QJsonObject sorts its keys, so this compares which attempts are present and says nothing
        // of their order in the file. theWrittenOrderIsKept compares the raw bytes for that
        // reason.
        QCOMPARE(f.fileObject().keys(), QStringList({"a1", "other"}));
        QCOMPARE(f.fileObject()["other"].toObject()["q1"].toObject()["selectedOptionIds"].toArray(), QJsonArray{"x"});
    }

    // Removing an attempt before the load finished does not bring its file copy back.
    void removeBeforeTheLoadStaysRemoved()
    {
        Fixture f;
        f.writeFile(R"({"a1":{"q1":{"answerText":"old"}},"a2":{"q1":{"answerText":"x"}}})");
        // This is the first call on the store, so the removal has to wait for the load to keep a2.
        // The file is checked with no flush in between: remove() finishes after its own write.
        await(f.store->remove("a1"));
        QCOMPARE(f.fileObject().keys(), QStringList{"a2"});
        QVERIFY(await(f.store->read("a1")).isEmpty());
    }

    void aFailedWriteStaysDirty()
    {
        Fixture f;
        // No directory can exist below an ordinary file, so the write fails whatever rights the
        // test runs with.
        QFile blocker(QDir(f.dir.path()).filePath("not-a-directory"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.directory = blocker.fileName() + "/inside";
        f.store->stage("a1", text("q1", "kept"));
        // A failed write still lets the flush finish without an exception. The failure shows in
        // isDirty() staying true and writeCount() staying at 0.
        await(f.store->flush());
        QVERIFY(f.store->isDirty());
        QCOMPARE(f.store->writeCount(), 0);
        // The next flush writes the whole map once the directory can be had.
        f.directory = f.dir.path();
        await(f.store->flush());
        QVERIFY(!f.store->isDirty());
        QCOMPARE(f.fileObject().keys(), QStringList{"a1"});
    }

    void withoutADirectoryEverythingStaysInMemory()
    {
        Fixture f;
        // With an empty path the flush counts as done and the store is no longer dirty, unlike the
        // failed write above, where a directory was named but couldn't be used.
        f.directory.clear();
        f.store->stage("a1", text("q1", "here"));
        await(f.store->flush());
        QVERIFY(!f.store->isDirty());
        QCOMPARE(await(f.store->read("a1")), text("q1", "here"));
    }

    void filesThatHoldNoDrafts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("an array") << QByteArray(R"([{"a1":{}}])");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json {{{");
        QTest::newRow("cut short") << QByteArray(R"({"a1":{"q1":{"answerText":"x"})");
        // This text is well-formed JSON with a single long answer, so it's the size alone that
        // makes the store treat it as holding no drafts.
        QTest::newRow("50 MB") << QByteArray(R"({"a1":{"q1":{"answerText":")") + QByteArray(50 * 1024 * 1024, 'x')
                                      + QByteArray(R"("}}})");
    }

    void filesThatHoldNoDrafts()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        f.writeFile(content);
        QVERIFY(await(f.store->read("a1")).isEmpty());
        // An unreadable file must not block later saving. The next flush replaces it as a whole,
        // which leaves a2 as the one key.
        f.store->stage("a2", text("q1", "new"));
        await(f.store->flush());
        QCOMPARE(f.fileObject().keys(), QStringList{"a2"});
    }

    void bodiesThatDoNotRebuildAreLeftOut()
    {
        Fixture f;
        // Each body is judged alone: q2 is a number and q3 has a pair without its second id, so
        // both drop out, while q1 beside them still loads. The empty object of q4 is a valid body
        // and reads as a selection with no options.
        f.writeFile(R"({"a1":{"q1":{"answerText":"x"},"q2":5,"q3":{"matchedPairs":[{"firstOptionId":"a"}]},"q4":{}}})");
        const QuizAnswerMap answers = await(f.store->read("a1"));
        QCOMPARE(answers.keys(), QStringList({"q1", "q4"}));
        QCOMPARE(*answers.find("q4"), QuizAnswerInput(SelectedOptionsAnswerInput{}));
    }

    void theWrittenOrderIsKept()
    {
        Fixture f;
        // Both levels are written against the alphabet, z before a and q9 before q1, so sorted
        // keys anywhere on the way would show. The new attempt goes to the end, and a-attempt
        // stays although it was loaded without answers.
        f.writeFile(R"({"z-attempt":{"q9":{"answerText":"9"},"q1":{"answerText":"1"}},"a-attempt":{}})");
        QCOMPARE(await(f.store->read("z-attempt")).keys(), QStringList({"q9", "q1"}));
        f.store->stage("m-attempt", text("q5", "5"));
        await(f.store->flush());
        QCOMPARE(f.fileBytes(),
                 QByteArray(R"({"z-attempt":{"q9":{"answerText":"9"},"q1":{"answerText":"1"}},"a-attempt":{},)"
                            R"("m-attempt":{"q5":{"answerText":"5"}}})"));
    }

    void anEmptyStageDropsTheAttempt()
    {
        Fixture f;
        f.store->stage("a1", text("q1", "x"));
        f.store->stage("a2", text("q1", "y"));
        await(f.store->flush());
        // Staging an empty map works as a removal that waits for the next flush, so a1 leaves the
        // file rather than staying as an empty object.
        f.store->stage("a1", QuizAnswerMap{});
        await(f.store->flush());
        QCOMPARE(f.fileObject().keys(), QStringList{"a2"});
        await(f.store->remove("a2"));
        // Removing the last attempt leaves a file with an empty object; the file itself isn't
        // deleted.
        QCOMPARE(f.fileBytes(), QByteArray("{}"));
    }

    void removeWritesAtOnceAndANewRunNoLongerRestores()
    {
        Fixture f;
        f.store->stage("a1", text("q1", "x"));
        await(f.store->flush());
        await(f.store->remove("a1"));
        // A second store on the same directory stands in for the next program run. It knows only
        // what is on disk, so an empty read proves that remove() had already written.
        auto next = std::make_shared<QuizDraftStore>([&f] { return f.directory; }, &f.clock, false);
        QVERIFY(await(next->read("a1")).isEmpty());
    }

    // The application's end writes at once, on this thread, and waits for nothing else.
    void flushNowWritesSynchronously()
    {
        Fixture f;
        f.writeFile(R"({"other":{"q1":{"answerText":"o"}}})");
        f.store->stage("a1", text("q1", "x"));
        // Nothing has been read yet, so the load has to happen inside this call as well, or
        // "other" would be lost. No event loop runs before the checks.
        f.store->flushNow();
        QCOMPARE(f.fileObject().keys(), QStringList({"a1", "other"}));
        QCOMPARE(f.store->writeCount(), 1);
        // The stage must not leave its debounce timer behind, which would lead to a second write
        // later.
        QCOMPARE(f.clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(QuizDraftStoreTest)
#include "tst_quiz_draft_store.moc"
