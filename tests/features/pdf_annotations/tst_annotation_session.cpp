// The annotation session controller against the fake service and a pending file in a temporary
// application-support directory: optimistic marks, the offline queue and its retry, races
// between creations and erases, another user's pending records, the keep-alive, and the mended
// failure paths (a failed erase, a failed note edit, a pending note's edit and deletion).

#include "core/state/providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/domain/annotation_json.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryFile>
#include <cstring>
#include <iostream>
#include <QTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf_annotations;
using namespace vardek::test;

namespace {

// Runs the annotation session controller inside a provider container against a fake service, with
// `Fixture` holding the app, the service's annotation module, the pending store and the
// subscription. A test puts service records or a pending file in place, calls `open`, drives the
// controller, and then compares the session state, the pending file and the requests the service
// received. Service and controller share one event loop, so waits must keep it turning, and
// answers held back with a `ManualClock` arrive when the test advances it. One test starts this
// same program as a child process, which is why `main` is written by hand.
const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson 1"); // percent-encoded in the path
// Globals of one file are initialised from top to bottom, so the key has to stay below the two
// strings it is built from.
const AnnotationSessionKey kKey{kCourse, kLesson};

// A signed-in student, the annotation endpoints and a pending store in the test's folder.
class Fixture {
public:
    explicit Fixture(Clock *clock = nullptr) : app(TestApp::Options{.clock = clock})
    {
        // A borrowed pointer: `addModule` hands back a reference, so the fixture does not delete
        // the module.
        annotations = &app.service.addModule<AnnotationsModule>();
        // The folder is taken into the lambda by value, as the store goes on calling it after this
        // constructor has returned.
        const QString dir = app.appData.path();
        store = std::make_shared<PendingAnnotationStore>([dir] { return dir; });
        // The override has to be in place before `open` first reads the session, so that the
        // controller writes to the store that `file` and `fileText` look at.
        app.container->overrideWithValue(pendingAnnotationStoreProvider, store);
        app.storeSession(app.student());
        // QVERIFY returns from a slot and is of no use in a constructor. Going on without a
        // signed-in user would let tests that expect an empty list pass for the wrong reason.
        if (app.authState().status != auth::AuthStatus::authenticated) {
            qFatal("the student's session did not restore");
        }
    }

    QString studentId() { return app.student().id; }

    // Watches the session and waits for its first load.
    void open()
    {
        // Listening is what creates the session, and the subscription keeps it alive. Calling
        // `open` again after an invalidation replaces the subscription.
        watch = app.container->listen(pdfAnnotationsSessionProvider(kKey), [](const auto *, const auto &) {});
        QDeadlineTimer deadline(10s);
        // The loop ends on a value, on an error or after ten seconds and reports none of these
        // itself, so a test that expects a failed load can use it too. It has to process events,
        // because the service answers from this thread.
        while (value().isLoading() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }

    state::AsyncValue<PdfAnnotationsSessionState> value() { return app.container->read(pdfAnnotationsSessionProvider(kKey)); }
    // For sessions that have loaded. Tests of loading or failure look at `value` instead.
    PdfAnnotationsSessionState state() { return value().requireValue(); }
    PdfAnnotationsSessionController &controller()
    {
        // The reference is good for the current session only. After an invalidation or a change of
        // user it has to be fetched again.
        return state::notifierOf(*app.container, pdfAnnotationsSessionProvider(kKey));
    }

    // The pending file's object (empty when there is no file).
    QJsonObject file()
    {
        // Writes finish some time after the change that caused them, so the store's outstanding
        // ones are awaited before the file is read. Without this a check could see the text from
        // before the last change.
        await(store->whenWritten());
        QFile f(store->filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The raw bytes tell apart what `file` shows alike: an emptied file holds "{}", a missing one
    // gives no bytes.
    QByteArray fileText()
    {
        await(store->whenWritten());
        QFile f(store->filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &text)
    {
        // This goes around the store, straight to the path it uses. It is therefore meant for the
        // time before `open`, when the session has not yet read the file.
        QFile f(QDir(app.appData.path()).filePath(QString::fromLatin1(PendingAnnotationStore::kFileName)));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            qFatal("could not write the pending file");
        }
    }

    void addServiceRecord(const QJsonObject &record) { annotations->add(kCourse, kLesson, record); }

    // The record is always on page 1, with an ink colour. The width matters to the erase tests,
    // because the reach of an erase grows with it.
    QJsonObject strokeRecord(const QString &id, const QString &userId, QList<QPointF> points, double width = 2)
    {
        return AnnotationsModule::record(id, userId, QStringLiteral("DRAWING"), 1,
                                         AnnotationsModule::strokePayload(points, 0xFFE53935, width));
    }

    // Members are destroyed in reverse order: the subscription goes first, while the container
    // inside `app` still exists. `annotations` also points into `app` and must not be used after
    // it.
    TestApp app;
    AnnotationsModule *annotations = nullptr;
    std::shared_ptr<PendingAnnotationStore> store;
    state::Subscription watch;
};

// A horizontal stroke from x = 100 to 200. For a point between those, the distance is simply the
// difference in y, which keeps the erase tests easy to work out.
QList<QPointF> line(double y)
{
    return {QPointF(100, y), QPointF(200, y)};
}

// The order is kept, so comparing with a list checks the position of records as well as their
// presence.
QStringList ids(const PdfAnnotationsSessionState &state)
{
    QStringList out;
    for (const auto &record : state.annotations) {
        out << record.id;
    }
    return out;
}

QString noteText(const PdfAnnotationRecord &record)
{
    return record.data().value(u"text").toString();
}

} // namespace

class AnnotationSessionTest : public QObject {
    Q_OBJECT

private slots:
    void firstLoadShowsServiceRecords()
    {
        Fixture f;
        f.addServiceRecord(f.strokeRecord(QStringLiteral("a-1"), f.studentId(), line(100)));
        QJsonObject deleted = f.strokeRecord(QStringLiteral("a-2"), f.studentId(), line(120));
        // A record with a deletion time is still among the service's records but must not be
        // shown.
        deleted.insert(u"deletedAt", QStringLiteral("2026-01-11T00:00:00Z"));
        f.addServiceRecord(deleted);
        f.open();
        const auto state = f.state();
        QCOMPARE(ids(state), QStringList{"a-1"});
        QCOMPARE(state.tool, AnnotationTool::none);
        QCOMPARE(state.drawColor, QColor::fromRgba(0xFFE53935));
        QCOMPARE(state.highlightColor, QColor::fromRgba(0xFFFFEB3B));
        QVERIFY(!state.syncFailed);
        // The lesson id went into the path as one segment.
        QCOMPARE(f.annotations->requests("GET").first().target,
                 QByteArray("/api/v1/courses/course-1/lessons/lesson%201/annotations"));
        // The last-sync time is in the keychain, in UTC with milliseconds.
        const QString lastSync = f.app.keychain->entries().value(QStringLiteral("annotations.last_sync.") + kLesson);
        // The test runs on the real time, so the form is checked and not the value: exactly three
        // fraction digits and a closing Z.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(lastSync)
                     .hasMatch(),
                 qPrintable(lastSync));
    }

    void failedLoadIsAnErrorAndLeavesTheFileAlone()
    {
        Fixture f;
        // The pending record belongs to a different lesson than the one opened, so the file holds
        // something that this session has no part in.
        const QByteArray before = "{\"other\":[{\"id\":\"local-1-1\",\"userId\":\"\",\"type\":\"NOTE\",\"visibility\":\"PRIVATE\",\"pageNumber\":1,\"data\":{\"text\":\"x\"},\"updatedAt\":\"2026-01-15T09:00:00.000Z\",\"pending\":true}]}";
        f.writeFile(before);
        // Set before `open`, because the first GET goes out as soon as the session is watched.
        f.annotations->failNext("GET", 500);
        f.open();
        QVERIFY(f.value().isError());
        // Comparing bytes also catches a rewrite that would leave the same content in another
        // form.
        QCOMPARE(f.fileText(), before);
    }

    void settersAndEmptyMarks()
    {
        Fixture f;
        f.open();
        auto &c = f.controller();
        c.setTool(AnnotationTool::draw);
        QCOMPARE(f.state().tool, AnnotationTool::draw);
        // Choosing the tool that is already active turns it off.
        c.setTool(AnnotationTool::draw);
        QCOMPARE(f.state().tool, AnnotationTool::none);
        c.setDrawColor(QColor::fromRgba(0xFF1E88E5));
        QCOMPARE(f.state().drawColor, QColor::fromRgba(0xFF1E88E5));

        // A note of blanks, a stroke of one point and a highlight without rectangles leave no mark
        // and send no request. A single point could not be erased either, as a stroke's distance
        // is measured to its segments.
        await(c.createNote(1, QPointF(10, 10), QStringLiteral("  \n "), 612, 792));
        await(c.commitStroke(1, {QPointF(1, 1)}, PdfAnnotationType::drawing, Qt::red, 2, 1, 612, 792));
        await(c.commitTextHighlight(1, {}, QStringLiteral("t"), Qt::yellow, 612, 792));
        QVERIFY(f.state().annotations.isEmpty());
        QCOMPARE(f.annotations->count("POST"), 0);
    }

    void marksMadeOfflineStayAndARetryReplacesThemInPlace()
    {
        Fixture f;
        f.open();
        auto &c = f.controller();
        // Set after `open`, so the list has loaded and just the creations fail.
        f.annotations->setUnreachable(true);

        // The await ends normally although the request fails: the controller keeps the mark as
        // pending and does not pass the error on.
        await(c.commitStroke(1, line(100), PdfAnnotationType::drawing, QColor::fromRgba(0xFFE53935), 2, 1, 612, 792));
        await(c.createNote(2, QPointF(50, 60), QStringLiteral(" Remember this "), 612, 792));
        await(c.commitTextHighlight(1, {PdfHighlightRect{72, 700, 300, 688}}, QStringLiteral("word"),
                                    QColor::fromRgba(0xFFFFEB3B), 612, 792));

        auto state = f.state();
        QCOMPARE(state.annotations.size(), 3);
        QVERIFY(state.syncFailed);
        // Until the service answers, a record carries a made-up id with the prefix "local-" and
        // the signed-in user as its owner. The owner is what later decides who may send it.
        for (const auto &record : state.annotations) {
            QVERIFY(record.pending);
            QVERIFY(record.id.startsWith(QLatin1String("local-")));
            QCOMPARE(record.userId, f.studentId());
        }
        QCOMPARE(noteText(state.annotations.at(1)), QStringLiteral("Remember this"));
        // The file maps a lesson id to a list of records, in the order in which the marks were
        // made.
        const QJsonArray inFile = f.file().value(kLesson).toArray();
        QCOMPARE(inFile.size(), 3);
        QCOMPARE(inFile.at(0).toObject().value(u"id").toString(), state.annotations.at(0).id);
        // The controller holds itself alive as long as something is unsent, so that closing the
        // screen does not end the retries.
        QVERIFY(c.holdsKeepAlive());

        f.annotations->setUnreachable(false);
        await(c.retryPending());

        state = f.state();
        // The service numbers its records as they arrive. Finding 1, 2, 3 in the old positions
        // shows both that they were sent in order and that each replaced its local record instead
        // of being appended.
        QCOMPARE(ids(state), (QStringList{"annotation-1", "annotation-2", "annotation-3"}));
        QCOMPARE(state.annotations.at(0).type, PdfAnnotationType::drawing);
        QCOMPARE(state.annotations.at(1).type, PdfAnnotationType::note);
        QCOMPARE(state.annotations.at(2).type, PdfAnnotationType::highlight);
        QVERIFY(!state.hasPending());
        QVERIFY(!state.syncFailed);
        // A lesson with nothing pending loses its key altogether and does not keep an empty list,
        // so the file ends as "{}".
        QVERIFY(!f.file().contains(kLesson));
        QCOMPARE(f.fileText(), QByteArray("{}"));
        QVERIFY(!c.holdsKeepAlive());
        // The create bodies went out in the documented order.
        const QByteArray body = f.annotations->requests("POST").last().body;
        QVERIFY(body.startsWith("{\"type\":\"HIGHLIGHT\",\"pageNumber\":1,\"data\":{\"schema\":\"vardek.textHighlight.v1\","));
    }

    void localIdsCountUpWithTheTime()
    {
        ManualClock clock;
        Fixture f(&clock);
        f.open();
        f.annotations->setUnreachable(true);
        auto &c = f.controller();
        await(c.commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        await(c.commitStroke(1, line(110), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        // The clock stands still, so both ids carry the same microseconds (the milliseconds times
        // 1000), and the running number alone keeps them apart.
        const qint64 micros = clock.nowUtc().toMSecsSinceEpoch() * 1000;
        QCOMPARE(ids(f.state()), (QStringList{QStringLiteral("local-1-%1").arg(micros), QStringLiteral("local-2-%1").arg(micros)}));
    }

    void pendingRecordsOfTheFileLoadAfterTheServiceAndAreSent()
    {
        Fixture f;
        f.addServiceRecord(f.strokeRecord(QStringLiteral("a-1"), f.studentId(), line(100)));
        PdfAnnotationRecord local;
        local.id = QStringLiteral("local-7-1");
        local.userId = f.studentId();
        local.type = PdfAnnotationType::note;
        local.setData(PdfNotePayload{QStringLiteral("offline"), QPointF(5, 5), 612.0, 792.0}.toJson());
        local.updatedAt = UtcInstant::fromDateTime(QDateTime::currentDateTimeUtc());
        local.pending = true;
        // The lesson id is the key, as the store writes it, and the record is encoded by the same
        // writer, so the file looks like one left by an earlier run.
        f.writeFile("{" + QByteArray("\"") + kLesson.toUtf8() + "\":[" + local.toJsonText() + "]}");

        f.open();
        // Just the first id is compared, because the pending record may already have been sent and
        // renamed by now.
        QCOMPARE(ids(f.state()).first(), QStringLiteral("a-1"));
        // Sent after the first frame without any user action.
        QTRY_COMPARE(f.annotations->count("POST"), 1);
        // The request is counted when it arrives, before its answer has reached the controller, so
        // the new id needs a wait of its own.
        QTRY_COMPARE(ids(f.state()), (QStringList{"a-1", "annotation-1"}));
        QVERIFY(!f.file().contains(kLesson));
    }

    void anotherUsersPendingRecordsAreSetAsideAndKept()
    {
        Fixture f;
        PdfAnnotationRecord theirs;
        theirs.id = QStringLiteral("local-1-99");
        theirs.userId = QStringLiteral("someone-else");
        theirs.type = PdfAnnotationType::drawing;
        theirs.setData(PdfStrokePayload{0xFF000000, 2.0, 1.0, line(300), 612, 792}.toJson());
        // The microseconds are there to be lost: writing the record back in milliseconds would
        // change the text and fail the comparisons below.
        theirs.updatedAt = *UtcInstant::parseIso8601(u"2026-01-02T03:04:05.000006Z");
        theirs.pending = true;
        f.writeFile("{\"" + kLesson.toUtf8() + "\":[" + theirs.toJsonText() + "]}");

        f.open();
        // The record of another user is neither shown nor mixed with the viewer's, although it
        // lies under the same lesson.
        QVERIFY(f.state().annotations.isEmpty());
        f.annotations->setUnreachable(true);
        await(f.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));

        // Saving the student's own mark rewrites the lesson's list. The other user's record has to
        // be carried along, after the viewer's, or this write would lose it.
        const QJsonArray inFile = f.file().value(kLesson).toArray();
        QCOMPARE(inFile.size(), 2);
        QCOMPARE(encodeAnnotationRecord(inFile.at(1).toObject()), theirs.toJsonText());
        f.annotations->setUnreachable(false);
        await(f.controller().retryPending());
        // The other user's stroke lies at y = 300 and the student's at 100, so "300.0" in a body
        // would mean that the wrong record had been sent.
        for (const auto &request : f.annotations->requests("POST")) {
            QVERIFY(!request.body.contains("300.0"));
        }
        // Still in the file, unchanged, after the student's record went to the service.
        QCOMPARE(f.fileText(), "{\"" + kLesson.toUtf8() + "\":[" + theirs.toJsonText() + "]}");
    }

    void anEraseDuringACreationDeletesTheServiceCopyOnArrival()
    {
        ManualClock clock;
        Fixture f(&clock);
        f.open();
        auto &c = f.controller();
        // The answer is held until the test's clock has moved on by a second, which keeps the
        // creation open for as long as the test needs.
        f.annotations->delayNext("POST", 1s);
        // `share` starts the commit without waiting for it. Awaiting it here would hang, since the
        // clock is advanced further down.
        auto commit = share(c.commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        // The erase must come after the request has reached the service; any earlier, it would
        // test a mark that was never sent.
        QTRY_COMPARE(f.annotations->count("POST"), 1);

        // The point is 1 away from the stroke at y = 100. The mark leaves the screen at once,
        // while the service does not yet have an answer out.
        await(c.eraseAt(1, QPointF(150, 101), 792));
        QVERIFY(f.state().annotations.isEmpty());

        clock.advance(1s);
        awaitFuture(commit);
        // The deletion can go out only when the creation's answer has brought the service's id, so
        // it follows the commit and is waited for.
        QTRY_COMPARE(f.annotations->records(kCourse, kLesson).size(), 0);
        QVERIFY(f.state().annotations.isEmpty());
        QVERIFY(!f.state().syncFailed);
        // The erase leaves the pending file once the service has answered the removal.
        QTRY_VERIFY(!f.file().contains(kLesson));
    }

    void oneCreationArrivingWhileAnotherIsOnItsWayIsNoFailure()
    {
        ManualClock clock;
        Fixture f(&clock);
        f.open();
        auto &c = f.controller();
        // The delays are used up in order: the first creation is answered after one second and the
        // second after two.
        f.annotations->delayNext("POST", 1s);
        f.annotations->delayNext("POST", 2s);
        auto first = share(c.commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        auto second = share(c.commitStroke(1, line(120), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        QTRY_COMPARE(f.annotations->count("POST"), 2);
        clock.advance(1s);
        awaitFuture(first);
        // Pending and failed are separate: an unanswered creation is still pending when the first
        // one settles, but nothing has gone wrong.
        QVERIFY(f.state().hasPending());
        QVERIFY(!f.state().syncFailed);
        // The clock now stands two seconds after the start, which is when the second answer is
        // due.
        clock.advance(1s);
        awaitFuture(second);
        QVERIFY(!f.state().hasPending());
        QVERIFY(!f.state().syncFailed);
    }

    void eraseTakesTheNearestOfTheViewersRecords()
    {
        Fixture f;
        // Seen from (150, 100), the highlight contains the point, s-1 is 2 away, and s-2 is 12
        // away and out of reach. t-1 runs right through the point but belongs to someone else.
        f.addServiceRecord(AnnotationsModule::record(
            QStringLiteral("h-1"), f.studentId(), QStringLiteral("HIGHLIGHT"), 1,
            AnnotationsModule::highlightPayload({{100, 110, 200, 90}}, QStringLiteral("x"))));
        f.addServiceRecord(f.strokeRecord(QStringLiteral("s-1"), f.studentId(), line(102)));
        f.addServiceRecord(f.strokeRecord(QStringLiteral("s-2"), f.studentId(), line(112)));
        QJsonObject theirs = f.strokeRecord(QStringLiteral("t-1"), QStringLiteral("someone-else"), line(100));
        theirs.insert(u"visibility", QStringLiteral("SHARED"));
        f.addServiceRecord(theirs);
        f.open();
        auto &c = f.controller();

        // The highlight contains the point (distance 0); the stroke passes 2 points away.
        // Two quick erases at the same point take the nearest, then the next nearest.
        auto firstErase = share(c.eraseAt(1, QPointF(150, 100), 792));
        // Started before the first erase is awaited. It finds s-1 just because the first one has
        // already taken h-1 out of the list without waiting for the service.
        auto secondErase = share(c.eraseAt(1, QPointF(150, 100), 792));
        awaitFuture(firstErase);
        awaitFuture(secondErase);
        QCOMPARE(ids(f.state()), (QStringList{"s-2", "t-1"}));
        // s-2 lies at y = 112, 2 away from this point and now within reach.
        await(c.eraseAt(1, QPointF(110, 110), 792));
        QCOMPARE(ids(f.state()), (QStringList{"t-1"}));
        // Another user's record is never erased, even when it is the only one near.
        await(c.eraseAt(1, QPointF(110, 100), 792));
        QCOMPARE(ids(f.state()), (QStringList{"t-1"}));
        // Three of the viewer's records were erased; the attempt on the other user's record must
        // not add a request.
        QTRY_COMPARE(f.annotations->count("DELETE"), 3);
    }

    // The rows fit a radius of 8 + 0.6 × width, limited to 16 for ink and 18 for a marker. Ink of
    // width 2 gives 9.2 and a marker of 14 gives 16.4, while a width of 20 would give 20 and meets
    // the limit in both cases.
    void eraseRadii_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("radius");
        QTest::newRow("ink 2") << "DRAWING" << 2.0 << 9.2;
        QTest::newRow("ink 20") << "DRAWING" << 20.0 << 16.0;
        QTest::newRow("marker 14") << "HIGHLIGHT" << 14.0 << 16.4;
        QTest::newRow("marker 20") << "HIGHLIGHT" << 20.0 << 18.0;
        QTest::newRow("thin marker") << "HIGHLIGHT" << 0.0 << 8.0;
    }

    void eraseRadii()
    {
        QFETCH(QString, type);
        QFETCH(double, width);
        QFETCH(double, radius);
        PdfAnnotationRecord record;
        // The record has no owner and still gets a distance, so ownership is not decided in
        // `eraseDistanceSquared` but by the controller that calls it.
        record.type = pdfAnnotationTypeFromWireValue(type);
        record.setData(AnnotationsModule::strokePayload(line(100), 0xFF000000, width));
        // The tiny step inwards keeps rounding of 100 + radius from deciding the result. Beyond
        // the radius the function gives no distance at all.
        QVERIFY(eraseDistanceSquared(record, QPointF(150, 100 + radius - 1e-9), 792));
        QVERIFY(!eraseDistanceSquared(record, QPointF(150, 100 + radius + 0.01), 792));
    }

    void notesWithoutAnchorSitNearTheTopLeftCorner()
    {
        Fixture f;
        f.addServiceRecord(AnnotationsModule::record(QStringLiteral("n-1"), f.studentId(), QStringLiteral("NOTE"), 1,
                                                     QJsonObject{{"schema", "vardek.note.v1"}, {"text", "t"}}));
        // An underline whose data would place it exactly on the note's default spot, to show that
        // it is mistaken for a note neither by `noteAt` nor by the erase.
        f.addServiceRecord(AnnotationsModule::record(QStringLiteral("u-1"), f.studentId(), QStringLiteral("UNDERLINE"), 1,
                                                     QJsonObject{{"x", 16}, {"y", 776}}));
        f.open();
        auto &c = f.controller();
        // With no anchor the note sits at (16, 792 - 16 = 776). A tap finds it up to 12 away, with
        // the limit itself included.
        QCOMPARE(c.noteAt(1, QPointF(16, 776 - 12), 792)->id, QStringLiteral("n-1"));
        QVERIFY(!c.noteAt(1, QPointF(16, 776 - 12.01), 792));
        QVERIFY(!c.noteAt(2, QPointF(16, 776), 792));
        const auto &note = f.state().annotations.first();
        // Erasing reaches 10.4 from the anchor, less than the 12 of a tap, so a point between the
        // two opens the note but does not erase it.
        QVERIFY(eraseDistanceSquared(note, QPointF(16 + 10.4 - 1e-9, 776), 792));
        QVERIFY(!eraseDistanceSquared(note, QPointF(16 + 10.41, 776), 792));
        // An underline is never erased.
        QVERIFY(!eraseDistanceSquared(f.state().annotations.at(1), QPointF(16, 776), 792));
    }

    void aFailedEraseOfAServiceRecordStaysPendingAndIsRetried()
    {
        Fixture f;
        f.addServiceRecord(f.strokeRecord(QStringLiteral("s-1"), f.studentId(), line(100)));
        f.open();
        // The failure has to last, because the reload further down tries the deletion again.
        f.annotations->failAlways("DELETE", 503);

        await(f.controller().eraseAt(1, QPointF(150, 100), 792));
        // The mark stays off the screen though the service refused the deletion; `syncFailed` is
        // what reports the failure.
        QVERIFY(f.state().annotations.isEmpty());
        QVERIFY(f.state().syncFailed);
        // The erase is kept as the record itself plus a deletion time. That time is what lets a
        // later run tell an unsent erase from an unsent mark.
        const QJsonObject inFile = f.file().value(kLesson).toArray().at(0).toObject();
        QCOMPARE(inFile.value(u"id").toString(), QStringLiteral("s-1"));
        QVERIFY(inFile.contains(u"deletedAt"));
        QVERIFY(f.controller().holdsKeepAlive());

        // A fresh load (the program started again) does not bring the mark back.
        f.app.container->invalidate(pdfAnnotationsSessionProvider(kKey));
        f.open();
        QTRY_VERIFY(f.value().hasValue() && !f.value().isLoading());
        // The service still lists s-1, so it is the deletion in the pending file that has to hide
        // it on this load.
        QVERIFY(f.state().annotations.isEmpty());
        // Retried at once, and failing again.
        QTRY_VERIFY(f.state().syncFailed);
        // One request from the erase and at least one from the retry that the new session starts
        // by itself.
        QVERIFY(f.annotations->count("DELETE") >= 2);

        f.annotations->clearKnobs();
        await(f.controller().retryPending());
        QVERIFY(f.annotations->records(kCourse, kLesson).isEmpty());
        QVERIFY(!f.state().syncFailed);
        QVERIFY(!f.file().contains(kLesson));
    }

    void aFailedNoteEditKeepsTheTextPendingAndIsRetried()
    {
        Fixture f;
        f.addServiceRecord(AnnotationsModule::record(QStringLiteral("n-1"), f.studentId(), QStringLiteral("NOTE"), 1,
                                                     AnnotationsModule::notePayload(QStringLiteral("old"), 10, 10)));
        f.open();
        // Fails once, so the retry further down gets through without any change to the service.
        f.annotations->failNext("PATCH", 503);

        await(f.controller().updateNote(f.state().annotations.first(), QStringLiteral(" new text ")));
        // The record keeps the service's id while it is pending. That is how the retry knows to
        // change an existing note and not to create a second one.
        auto note = f.state().annotations.first();
        QCOMPARE(note.id, QStringLiteral("n-1"));
        QCOMPARE(noteText(note), QStringLiteral("new text"));
        QVERIFY(note.pending);
        QVERIFY(f.state().syncFailed);
        QCOMPARE(f.file().value(kLesson).toArray().size(), 1);

        await(f.controller().retryPending());
        note = f.state().annotations.first();
        QVERIFY(!note.pending);
        QVERIFY(!f.state().syncFailed);
        QCOMPARE(f.annotations->records(kCourse, kLesson).first().value(u"data").toObject().value(u"text").toString(),
                 QStringLiteral("new text"));
        // The body carries the whole payload and not just the new text, so the anchor and page
        // size have to survive the edit.
        QCOMPARE(f.annotations->requests("PATCH").last().body,
                 QByteArray("{\"pageNumber\":1,\"data\":{\"schema\":\"vardek.note.v1\",\"text\":\"new text\",\"x\":10.0,\"y\":10.0,\"pageWidth\":612.0,\"pageHeight\":792.0}}"));
        QVERIFY(!f.file().contains(kLesson));
    }

    void aPendingEditSurvivesARestart()
    {
        Fixture f;
        f.addServiceRecord(AnnotationsModule::record(QStringLiteral("n-1"), f.studentId(), QStringLiteral("NOTE"), 1,
                                                     AnnotationsModule::notePayload(QStringLiteral("old"), 10, 10)));
        f.open();
        // A single failure would not do: the new session retries on its own, and the edit would be
        // settled before it could be seen as pending.
        f.annotations->failAlways("PATCH", 503);
        await(f.controller().updateNote(f.state().annotations.first(), QStringLiteral("kept")));
        f.app.container->invalidate(pdfAnnotationsSessionProvider(kKey));
        f.open();
        QTRY_VERIFY(f.value().hasValue() && !f.value().isLoading());
        // The service returns n-1 with the old text and the file holds n-1 with the new one. They
        // must merge into one record, in which the pending text wins.
        QCOMPARE(f.state().annotations.size(), 1);
        QCOMPARE(noteText(f.state().annotations.first()), QStringLiteral("kept"));
        QVERIFY(f.state().annotations.first().pending);
    }

    void aPendingNoteIsEditedAndDeletedHereAlone()
    {
        Fixture f;
        f.open();
        auto &c = f.controller();
        f.annotations->setUnreachable(true);
        await(c.createNote(1, QPointF(40, 40), QStringLiteral("draft"), 612, 792));
        // Counted after the failed creation, so the check at the end does not depend on whether
        // unreachable attempts are counted.
        const int posts = f.annotations->count("POST");
        const auto local = f.state().annotations.first();

        await(c.updateNote(local, QStringLiteral("edited")));
        // The service has no record of this note yet, so there is nothing to change there. The
        // edit goes into the pending record and its file.
        QCOMPARE(f.annotations->count("PATCH"), 0);
        QCOMPARE(noteText(f.state().annotations.first()), QStringLiteral("edited"));
        QCOMPARE(f.file().value(kLesson).toArray().at(0).toObject().value(u"data").toObject().value(u"text").toString(),
                 QStringLiteral("edited"));

        // Deleting a note that was never stored takes it out of the list and the file without a
        // request, and leaves no deletion to be sent later.
        await(c.deleteAnnotation(local.id));
        QCOMPARE(f.annotations->count("DELETE"), 0);
        QVERIFY(f.state().annotations.isEmpty());
        QVERIFY(!f.file().contains(kLesson));
        f.annotations->setUnreachable(false);
        await(c.retryPending());
        // Even with the service back, the retry must find nothing left to create.
        QCOMPARE(f.annotations->count("POST"), posts);
    }

    void aNoteEditedWhileItsCreationIsOnItsWayKeepsTheNewText()
    {
        ManualClock clock;
        Fixture f(&clock);
        f.open();
        auto &c = f.controller();
        f.annotations->delayNext("POST", 1s);
        auto create = share(c.createNote(1, QPointF(40, 40), QStringLiteral("first"), 612, 792));
        QTRY_COMPARE(f.annotations->count("POST"), 1);
        // This returns while the creation is still held back. The request already carries "first",
        // and there is no service id to send a change to.
        await(c.updateNote(f.state().annotations.first(), QStringLiteral("second")));
        clock.advance(1s);
        awaitFuture(create);
        // The answer to the creation brings the id, and the text that was changed meanwhile
        // follows as a PATCH. Taking over the answer as it is would bring "first" back.
        QTRY_COMPARE(f.annotations->count("PATCH"), 1);
        QTRY_VERIFY(!f.state().hasPending());
        QCOMPARE(noteText(f.state().annotations.first()), QStringLiteral("second"));
        QCOMPARE(f.annotations->records(kCourse, kLesson).first().value(u"data").toObject().value(u"text").toString(),
                 QStringLiteral("second"));
    }

    void serviceNoteEditAndDeletion()
    {
        Fixture f;
        f.addServiceRecord(AnnotationsModule::record(QStringLiteral("n-1"), f.studentId(), QStringLiteral("NOTE"), 1,
                                                     AnnotationsModule::notePayload(QStringLiteral("same"), 10, 10)));
        QJsonObject theirs = AnnotationsModule::record(QStringLiteral("n-2"), QStringLiteral("someone-else"),
                                                       QStringLiteral("NOTE"), 1,
                                                       AnnotationsModule::notePayload(QStringLiteral("tip"), 50, 50),
                                                       QStringLiteral("SHARED"));
        f.addServiceRecord(theirs);
        f.open();
        auto &c = f.controller();
        // These are copies, so they can still be passed to the controller after the state has
        // changed.
        const auto mine = f.state().annotations.at(0);
        const auto other = f.state().annotations.at(1);

        // Unchanged after trimming, empty, or not the viewer's: nothing is sent.
        await(c.updateNote(mine, QStringLiteral("  same ")));
        await(c.updateNote(mine, QStringLiteral("   ")));
        await(c.updateNote(other, QStringLiteral("changed")));
        // Deleting another user's note ends quietly, without a request and without an exception.
        await(c.deleteAnnotation(other.id));
        QCOMPARE(f.annotations->count("PATCH"), 0);
        QCOMPARE(f.annotations->count("DELETE"), 0);
        QVERIFY(!c.isOwned(other));

        // A failed deletion of a service note reaches the caller and changes nothing.
        f.annotations->failNext("DELETE", 503);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(c.deleteAnnotation(mine.id)));
        // Here the deletion differs from `eraseAt`: the error goes to the caller, and the note
        // stays in the list and is not queued as an unsent erase.
        QCOMPARE(f.state().annotations.size(), 2);

        await(c.deleteAnnotation(mine.id));
        QCOMPARE(ids(f.state()), QStringList{"n-2"});
    }

    void retryWhileARetryRunsDoesNothing()
    {
        ManualClock clock;
        Fixture f(&clock);
        f.open();
        auto &c = f.controller();
        f.annotations->setUnreachable(true);
        await(c.commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        f.annotations->clearKnobs();
        f.annotations->delayNext("POST", 1s);
        // The failed attempt before this may have been counted, so the test works with the
        // difference.
        const int before = f.annotations->count("POST");
        auto first = share(c.retryPending());
        QTRY_COMPARE(f.annotations->count("POST"), before + 1);
        // The clock has not moved, so the first retry is still waiting for its answer. This await
        // can end only if the second retry returns without waiting for the first.
        await(c.retryPending());
        clock.advance(1s);
        awaitFuture(first);
        // One request for one record: the overlapping retry did not send it again.
        QCOMPARE(f.annotations->count("POST"), before + 1);
        QVERIFY(!f.state().hasPending());
    }

    void aControllerWithPendingRecordsOutlivesItsWatchers()
    {
        Fixture f;
        f.open();
        f.annotations->setUnreachable(true);
        await(f.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        f.watch.close();
        // A released session goes some time after its last watcher, so an immediate check would
        // prove nothing.
        processEventsFor(50ms);
        QVERIFY(f.app.container->exists(pdfAnnotationsSessionProvider(kKey)));

        // The controller is still reachable without a watcher, since reading the provider finds
        // the session that kept itself alive.
        f.annotations->setUnreachable(false);
        await(f.controller().retryPending());
        // Nothing pending and nobody watching: released, and the file written one last time.
        QTRY_VERIFY(!f.app.container->exists(pdfAnnotationsSessionProvider(kKey)));
        QVERIFY(!f.file().contains(kLesson));
    }

    // One user signs out and another signs in on the same lesson, the screen still watching: the
    // controller goes with its user, the next user's screen shows that user's records alone
    // (nothing of the first user's, private or pending), nothing of the first user's is sent
    // under the next user, and the first user's pending mark stays in the pending file until
    // that user is back, when it is shown and sent.
    void aChangeOfUserOnTheSameLessonLeavesNothingOfThePreviousUsersMarks()
    {
        Fixture f;
        const QString student = f.studentId();
        const QString admin = f.app.admin().id;
        // Records of both users lie on the same lesson, neither marked as shared, so each user
        // must see just their own.
        f.addServiceRecord(f.strokeRecord(QStringLiteral("student-private"), student, line(80)));
        f.addServiceRecord(f.strokeRecord(QStringLiteral("admin-own"), admin, line(300)));
        f.open();
        QCOMPARE(ids(f.state()), QStringList{"student-private"});
        // Kept for comparing addresses only. The controller behind it goes with its user, so it
        // must not be used after the logout.
        PdfAnnotationsSessionController *before = &f.controller();
        // The student's next mark has to be still unsent when the user changes.
        f.annotations->setUnreachable(true);
        await(f.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        QVERIFY(f.state().hasPending());

        await(f.app.auth().logout());
        f.annotations->setUnreachable(false);
        await(f.app.auth().login(f.app.admin().email, f.app.admin().password));
        const int posts = f.annotations->count("POST");
        QTRY_VERIFY(f.value().valueOrNull() && !f.value().isLoading());
        // A new controller and not the old one with another user's data, since the old one's
        // records and queue belong to the student.
        QVERIFY(&f.controller() != before);
        QCOMPARE(ids(f.state()), QStringList{"admin-own"});
        for (const PdfAnnotationRecord &record : f.state().annotations) {
            QCOMPARE(record.userId, admin);
        }
        QVERIFY(!f.state().hasPending());
        // An explicit retry under the second user must leave the student's record alone, or it
        // would reach the service as that user's mark.
        await(f.controller().retryPending());
        QCOMPARE(f.annotations->count("POST"), posts);
        // The student's pending mark has stayed in the file through the logout, the other login
        // and that retry.
        const QJsonArray kept = f.file().value(kLesson).toArray();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().toObject().value(u"userId").toString(), student);

        // The student again: the pending mark is shown and reaches the service.
        await(f.app.auth().logout());
        await(f.app.auth().login(f.app.student().email, f.app.student().password));
        QTRY_VERIFY(f.value().valueOrNull() && !f.value().isLoading());
        // Exactly one more creation: the student's mark goes out by itself after the login.
        QTRY_COMPARE(f.annotations->count("POST"), posts + 1);
        QTRY_VERIFY(!f.state().hasPending());
        // The record that was on the service from the start and the mark that has now been stored.
        QCOMPARE(f.state().annotations.size(), 2);
        for (const PdfAnnotationRecord &record : f.state().annotations) {
            QCOMPARE(record.userId, student);
        }
        QTRY_VERIFY(!f.file().contains(kLesson));
    }

    // The service stores a creation and its answer breaks off: the record stays pending, and the
    // retry finds it among the service's records instead of sending it again.
    void aCreationWhoseAnswerWasLostIsSettledWithoutASecondCopy()
    {
        Fixture f;
        f.open();
        // The service will hold the record while the controller sees a failure, which from the
        // client's side looks the same as a creation that never arrived.
        f.annotations->storeThenDropNext();
        await(f.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
        QVERIFY(f.state().hasPending());
        QVERIFY(f.state().syncFailed);
        QCOMPARE(f.annotations->records(kCourse, kLesson).size(), 1);
        // The service's own id, which the local record must have taken over after the retry.
        const QString stored = f.annotations->records(kCourse, kLesson).first().value(u"id").toString();
        const int posts = f.annotations->count("POST");
        await(f.controller().retryPending());
        // No further creation: sending the stroke again would have left two copies on the service.
        QCOMPARE(f.annotations->count("POST"), posts);
        QCOMPARE(f.annotations->records(kCourse, kLesson).size(), 1);
        QCOMPARE(ids(f.state()), QStringList{stored});
        QVERIFY(!f.state().hasPending());
        QVERIFY(!f.state().syncFailed);
        QTRY_VERIFY(!f.file().contains(kLesson));
    }

    // The app stopped after the service stored a creation and before its answer: the next run
    // finds the pending record's creation among the service's records and sends nothing.
    void aCreationStoredBeforeTheAppStoppedIsNotSentAgainAtTheNextStart()
    {
        // These outlive the first fixture, whose folder and service end with its block, and carry
        // the state over to the second one.
        QByteArray left;
        QList<QJsonObject> onService;
        QString student;
        {
            Fixture first;
            first.open();
            student = first.studentId();
            first.annotations->storeThenDropNext();
            await(first.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
            left = first.fileText();
            onService = first.annotations->records(kCourse, kLesson);
        }
        QVERIFY(left.contains("local-"));
        QCOMPARE(onService.size(), 1);
        Fixture next;
        // Pending records are tied to their owner. With another student id they would be set
        // aside, and this test would prove nothing about matching.
        QCOMPARE(next.studentId(), student);
        // The service's records and the file must both be there before `open`, because the first
        // load is where they are matched.
        next.annotations->setRecords(kCourse, kLesson, onService);
        next.writeFile(left);
        next.open();
        // Leaves time for a mistaken second creation to go out, so that the count of zero below
        // means something.
        processEventsFor(50ms);
        QTRY_VERIFY(!next.state().hasPending());
        QCOMPARE(next.annotations->count("POST"), 0);
        QCOMPARE(ids(next.state()), QStringList{onService.first().value(u"id").toString()});
        QTRY_VERIFY(!next.file().contains(kLesson));
    }

    // A mark erased while its creation is on its way: the erase is in the pending file until the
    // service has confirmed it, so neither the creation's late answer nor a restart brings the
    // mark back.
    void anEraseOfAMarkWhoseCreationIsOnItsWayIsKeptUntilConfirmed()
    {
        ManualClock clock;
        QByteArray left;
        QJsonObject data;
        {
            Fixture first(&clock);
            first.open();
            first.annotations->delayNext("POST", 1s);
            auto creation = share(first.controller().commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2,
                                                                   1, 612, 792));
            QTRY_COMPARE(first.annotations->count("POST"), 1);
            // The payload is saved now, while the mark is still in the list. The second half needs
            // a service record with exactly this content.
            data = first.state().annotations.first().data();
            await(first.controller().eraseAt(1, QPointF(150, 100), 792));
            QVERIFY(first.state().annotations.isEmpty());
            // Taken while the creation is unanswered, which is the state of the file if the app
            // stopped at this moment.
            left = first.fileText();
            QVERIFY2(left.contains("deletedAt"), left.constData());
            // The creation's answer comes after all: its record is removed from the service.
            clock.advance(1s);
            // The creation still ends normally for its caller, and the removal of the stored
            // record follows afterwards.
            awaitFuture(creation);
            QTRY_COMPARE(first.annotations->count("DELETE"), 1);
            QTRY_VERIFY(first.annotations->records(kCourse, kLesson).isEmpty());
            QTRY_VERIFY(!first.file().contains(kLesson));
            QVERIFY(first.state().annotations.isEmpty());
        }
        // Had the app stopped before that answer (the service storing the creation all the same),
        // the next run removes the service's copy instead of showing it.
        Fixture next;
        // The id is a new one that the pending file cannot know, so the erase has to find its
        // record by what it contains and not by id.
        next.addServiceRecord(AnnotationsModule::record(QStringLiteral("annotation-late"), next.studentId(),
                                                        QStringLiteral("DRAWING"), 1, data));
        next.writeFile(left);
        next.open();
        // Checked right after the load, before the deletion has been confirmed: the mark must not
        // appear even for a moment.
        QVERIFY(!ids(next.state()).contains(QStringLiteral("annotation-late")));
        QTRY_COMPARE(next.annotations->count("DELETE"), 1);
        QTRY_VERIFY(next.annotations->records(kCourse, kLesson).isEmpty());
        QTRY_VERIFY(!next.file().contains(kLesson));
    }

    // The app is killed after the service stored a creation and before its answer: the next
    // run finds the pending record's creation among the service's records and sends nothing.
    void aCreationOfAKilledRunIsNotSentAgainAtTheNextStart()
    {
        Fixture f;
        // The answer never comes, so the child is certain to be still waiting when it is killed.
        f.annotations->storeThenHangNext();
        // The child has a keychain of its own. The signed-in session is handed over in this file,
        // so that both processes act as the same student.
        QTemporaryFile keys;
        QVERIFY(keys.open());
        QJsonObject entries;
        for (auto it = f.app.keychain->entries().cbegin(); it != f.app.keychain->entries().cend(); ++it) {
            entries.insert(it.key(), it.value());
        }
        keys.write(QJsonDocument(entries).toJson());
        // The child opens the file by name, and bytes still in this process's buffer would be
        // missing for it.
        keys.flush();
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Together with the program name these make the five arguments that `main` looks for, and
        // `runCommitAndWait` reads them by position.
        child.setArguments({QStringLiteral("--commit-and-wait"), f.app.appData.path(),
                            f.app.service.apiBaseUrl().toString(), keys.fileName()});
        child.start();
        QVERIFY(child.waitForStarted());
        // The child's pending file is written and the service has the stroke, whose answer the
        // child waits for: kill it now. (This process's store is not touched before its next
        // run reads the file.)
        QByteArray said;
        QDeadlineTimer deadline(30s);
        while (!said.contains("committed") && !deadline.hasExpired()) {
            // The service answers the child from this event loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
            said += child.readAllStandardOutput();
        }
        QVERIFY2(said.contains("committed"), child.readAllStandardError().constData());
        // "committed" says that the child's file is written, not that the service has the stroke.
        // Both must be true before the kill, so the service is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(f.annotations->records(kCourse, kLesson).size() == 1, 30000);
        // A kill gives the child no chance to tidy up or write, unlike the orderly end of a
        // fixture in the tests above.
        child.kill();
        QVERIFY(child.waitForFinished());
        // Read directly and not with `fileText`, which would go through this process's store.
        QFile left(QDir(f.app.appData.path()).filePath(QString::fromLatin1(PendingAnnotationStore::kFileName)));
        QVERIFY(left.open(QIODevice::ReadOnly));
        const QByteArray leftText = left.readAll();
        QVERIFY2(leftText.contains("local-"), leftText.constData());
        const QString stored = f.annotations->records(kCourse, kLesson).first().value(u"id").toString();

        // The next run: the stroke is the service's record, and nothing is sent again.
        f.open();
        processEventsFor(50ms);
        QTRY_VERIFY(!f.state().hasPending());
        // The one creation is the child's; this process has sent none.
        QCOMPARE(f.annotations->count("POST"), 1);
        QCOMPARE(f.annotations->records(kCourse, kLesson).size(), 1);
        QCOMPARE(ids(f.state()), QStringList{stored});
        QTRY_VERIFY(!f.file().contains(kLesson));
    }

    void aControllerWithNothingPendingGoesWithItsLastWatcher()
    {
        Fixture f;
        f.open();
        QVERIFY(!f.controller().holdsKeepAlive());
        f.watch.close();
        // Waited for, because the session is released a little after its last watcher has gone.
        QTRY_VERIFY(!f.app.container->exists(pdfAnnotationsSessionProvider(kKey)));
    }
};

// The child of aCreationOfAKilledRunIsNotSentAgainAtTheNextStart: the app's annotation session
// and pending store over the parent's service, with the parent's signed-in student; it commits a
// stroke and waits (the parent kills it once the service has stored it).
int runCommitAndWait(char **argv)
{
    // QCoreApplication keeps a reference to argc, so the variable has to live as long as the
    // application. A count of 1 also hides the child's own arguments from Qt.
    static int argc = 1;
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QUrl service(QString::fromLocal8Bit(argv[3]));
    QFile keys(QString::fromLocal8Bit(argv[4]));
    // On this and the other early return "committed" is never printed, so the parent's wait runs
    // out and its check fails.
    if (!keys.open(QIODevice::ReadOnly)) {
        return 2;
    }
    TestApp child(TestApp::Options{.serviceBaseUrl = service});
    const QJsonObject entries = QJsonDocument::fromJson(keys.readAll()).object();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The entries go in before `authState` is first read, as that is where the stored session
        // is expected to be restored.
        child.keychain->entries().insert(it.key(), it.value().toString());
    }
    // The store works in the parent's folder, so the file it leaves behind is the one the parent's
    // next run reads.
    auto store = std::make_shared<PendingAnnotationStore>([dir] { return dir; });
    child.container->overrideWithValue(pendingAnnotationStoreProvider, store);
    if (child.authState().status != auth::AuthStatus::authenticated) {
        return 3;
    }
    // The subscription has to be held in a variable to the end; dropping it would give up the
    // session's watcher.
    auto watch = child.container->listen(pdfAnnotationsSessionProvider(kKey), [](const auto *, const auto &) {});
    QDeadlineTimer deadline(20s);
    while (child.container->read(pdfAnnotationsSessionProvider(kKey)).isLoading() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    auto &controller = state::notifierOf(*child.container, pdfAnnotationsSessionProvider(kKey));
    // Started but not awaited, since the service never answers it. The variable keeps the running
    // commit for the life of the process.
    auto commit = share(controller.commitStroke(1, line(100), PdfAnnotationType::drawing, Qt::black, 2, 1, 612, 792));
    // The record must be on disk before the parent is told, because the parent may kill this
    // process right afterwards.
    await(store->whenWritten());
    // The output goes into a pipe, where a line can stay in the buffer; `endl` flushes it so that
    // the parent sees the word.
    std::cout << "committed" << std::endl;
    // Until killed.
    return app.exec();
}

int main(int argc, char **argv)
{
    // Decided before any test object exists. The test framework would otherwise treat these
    // arguments as its own and the child would not commit anything.
    if (argc == 5 && std::strcmp(argv[1], "--commit-and-wait") == 0) {
        return runCommitAndWait(argv);
    }
    QCoreApplication app(argc, argv);
    AnnotationSessionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_annotation_session.moc"
